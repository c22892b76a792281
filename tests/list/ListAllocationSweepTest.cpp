// SPDX-License-Identifier: Apache-2.0
// Every allocation of ListVoidPtr's pushes and copies failed in turn.
//
// Each scenario builds its lists from nothing, so the sweep fails every
// allocation it makes, the set-up's included: the 1st, then the 2nd, and so
// on until a run makes no allocation fail. Every operation is checked as it
// happens against a model: a push that fails reports NOT_ENOUGH_MEMORY and
// leaves count, layout and items as they were; a copy that fails is an empty
// list without storage; an assignment that fails leaves its target as it
// was. The sweep adds that nothing leaks and nothing throws. The model and
// the snapshots live in fixed arrays: the test's own checks must not
// allocate while the sweep counts.

#include <KelvoBaseLib/ListVoidPtr.h>

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>

#include "AllocationControl.h"
#include "ListVoidPtrTestPeer.h"

namespace KelvoBaseLib {
namespace {

using list_test::Item;
using list_test::Peer;

constexpr std::uint32_t kMaxSlots = 128;  // more than any scenario reaches

// The items a list should hold, front first.
class Model {
 public:
  std::size_t size() const { return count_; }
  void* operator[](std::size_t i) const {
    return items_[(head_ + i) % kMaxSlots];
  }
  void PushBack(void* item) { items_[(head_ + count_++) % kMaxSlots] = item; }
  void PushFront(void* item) {
    head_ = (head_ + kMaxSlots - 1) % kMaxSlots;
    items_[head_] = item;
    ++count_;
  }
  void* PopFront() {
    void* item = items_[head_];
    head_ = (head_ + 1) % kMaxSlots;
    --count_;
    return item;
  }

 private:
  void* items_[kMaxSlots] = {};
  std::size_t head_ = 0;
  std::size_t count_ = 0;
};

bool Holds(const ListVoidPtr& list, const Model& model) {
  if (list.GetCount() != model.size()) return false;
  for (unsigned int i = 0; i < list.GetCount(); ++i) {
    if (list.GetItem(i) != model[i]) return false;
  }
  return true;
}

// What a failed operation must leave as it was: count, head, capacity,
// storage and the slots that hold items. (Slots that never held an item
// were never written; reading them means nothing.)
struct Layout {
  explicit Layout(const ListVoidPtr& list)
      : count(list.GetCount()),
        head(Peer::Head(list)),
        capacity(Peer::Capacity(list)),
        storage(Peer::Storage(list)) {
    for (std::uint32_t i = 0; i < count && i < kMaxSlots; ++i) {
      held[i] = Peer::Slot(list, (head + i) % capacity);
    }
  }
  bool operator==(const Layout& o) const {
    if (count != o.count || head != o.head || capacity != o.capacity ||
        storage != o.storage || count > kMaxSlots) {
      return false;
    }
    for (std::uint32_t i = 0; i < count; ++i) {
      if (held[i] != o.held[i]) return false;
    }
    return true;
  }
  unsigned int count;
  std::uint32_t head;
  std::uint32_t capacity;
  void* const* storage;
  void* held[kMaxSlots] = {};
};

// A list and the items it should hold.
struct Modelled {
  ListVoidPtr list;
  Model model;
};

// Pushes checked against the model. A strict checker serves a run in which
// nothing may fail.
class Checker {
 public:
  explicit Checker(bool strictRun) : strict(strictRun) {}

  void Push(ListVoidPtr& list, Model& model, void* item, bool front) {
    const Layout before(list);
    const Result result = front ? list.PushFront(item) : list.PushBack(item);
    if (result.IsOK()) {
      if (front) {
        model.PushFront(item);
      } else {
        model.PushBack(item);
      }
    } else {
      ++failedPushes;
      EXPECT_FALSE(strict) << "a push failed with memory to spare";
      EXPECT_EQ(result.GetCode(), Result::NOT_ENOUGH_MEMORY);
      EXPECT_EQ(result.GetDescription(), nullptr);
      EXPECT_TRUE(Layout(list) == before) << "a failed push changed the list";
    }
    EXPECT_TRUE(Holds(list, model));
  }

  // Pushes at alternating ends with pops in between, so that the list wraps
  // and grows several times, until it holds `count` items.
  void Fill(Modelled& m, std::size_t count) {
    ListVoidPtr& list = m.list;
    Model& model = m.model;
    std::uintptr_t next = 1;
    while (model.size() < count) {
      Push(list, model, Item(next), next % 3 == 0);
      if (next % 7 == 0 && model.size() != 0) {
        EXPECT_EQ(list.PopFront(), model.PopFront());
      }
      ++next;
    }
  }

  const bool strict;
  int failedPushes = 0;
};

struct Scenario {
  const char* name;
  void (*run)(Checker& check);
  bool pushesOnly;  // every allocation is a push's growth
};

const Scenario kScenarios[] = {
    {"pushes growing the list five times",
     [](Checker& check) {
       Modelled m;
       check.Fill(m, 80);
     },
     true},
    {"copy construction of lists of 0 to 40 items",
     [](Checker& check) {
       for (std::size_t count : {0, 1, 16, 17, 40}) {
         Modelled source;
         check.Fill(source, count);
         const ListVoidPtr copy(source.list);
         if (copy.IsEmpty()) {
           EXPECT_TRUE(count == 0 || !check.strict) << "the copy failed";
           // Failed, or nothing to copy: no storage at all.
           EXPECT_EQ(Peer::Storage(copy), nullptr);
           EXPECT_EQ(Peer::Capacity(copy), 0u);
         } else {
           EXPECT_TRUE(Holds(copy, source.model));
           EXPECT_NE(Peer::Storage(copy), Peer::Storage(source.list));
         }
         EXPECT_TRUE(Holds(source.list, source.model));
       }
     },
     false},
    {"assignment into storage too small, and pushes on the result",
     [](Checker& check) {
       Modelled source;
       Modelled target;
       check.Fill(source, 40);
       check.Fill(target, 12);
       const Layout before(target.list);
       target.list = source.list;
       if (target.list.GetCount() == source.model.size()) {
         target.model = source.model;
       } else {
         EXPECT_FALSE(check.strict) << "the assignment failed";
         EXPECT_TRUE(Layout(target.list) == before)
             << "a failed assignment changed it";
       }
       EXPECT_TRUE(Holds(target.list, target.model));
       // The assigned list grows on as any other.
       check.Fill(target, target.model.size() + 20);
       EXPECT_TRUE(Holds(source.list, source.model));
     },
     false},
    {"assignment into storage that fits, and to itself",
     [](Checker& check) {
       Modelled source;
       Modelled target;
       check.Fill(target, 45);
       check.Fill(source, 30);
       // The items fit the target's storage, so the assignment allocates
       // nothing and cannot fail, whichever allocation the sweep fails.
       target.list = source.list;
       EXPECT_TRUE(Holds(target.list, source.model));
       const ListVoidPtr& self = target.list;
       target.list = self;
       EXPECT_TRUE(Holds(target.list, source.model));
     },
     false},
};

TEST(ListAllocationSweep, EveryAllocationOfPushesAndCopiesFailsCleanly) {
  std::size_t total = 0;
  for (const Scenario& scenario : kScenarios) {
    SCOPED_TRACE(scenario.name);
    long leaked = 0;
    int failedPushes = 0;
    const std::size_t swept = kelvo_test::SweepAllocationFailures(
        [&](std::size_t) {
          Checker check(false);
          scenario.run(check);
          failedPushes += check.failedPushes;
        },
        &leaked);
    EXPECT_GE(swept, 1u);
    EXPECT_EQ(leaked, 0);
    // Each failed allocation reached the push that made it, which said so.
    if (scenario.pushesOnly) {
      EXPECT_EQ(failedPushes, static_cast<int>(swept));
    }
    // With memory to spare everything succeeds in full.
    Checker strict(true);
    scenario.run(strict);
    total += swept;
    RecordProperty(scenario.name, static_cast<int>(swept));
  }
  RecordProperty("allocations swept", static_cast<int>(total));
}

}  // namespace
}  // namespace KelvoBaseLib
