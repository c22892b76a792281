// SPDX-License-Identifier: Apache-2.0
// What ListVoidPtr allocates, and what it does when an allocation fails or
// its size would overflow.

#include <KelvoBaseLib/ListVoidPtr.h>

#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "AllocationControl.h"
#include "ListVoidPtrTestPeer.h"

namespace KelvoBaseLib {
namespace list_test {
namespace {

using kelvo_test::AllocationProbe;

// Everything a failed operation must leave as it was.
struct Snapshot {
  explicit Snapshot(const ListVoidPtr& list)
      : count(list.GetCount()),
        head(Peer::Head(list)),
        capacity(Peer::Capacity(list)),
        storage(Peer::Storage(list)),
        slots(Slots(list)) {}
  // The storage address is compared too, so a list that moved the same items into a new array
  // counts as changed, even when its contents are equal.
  bool operator==(const Snapshot& o) const {
    return count == o.count && head == o.head && capacity == o.capacity &&
           storage == o.storage && slots == o.slots;
  }
  unsigned int count;
  std::uint32_t head;
  std::uint32_t capacity;
  void* const* storage;
  // Holds the raw slots by position in the array, while Items gives the list's order. The vector
  // allocates, so snapshots are taken and compared outside a probe's scope; inside one they would
  // be counted or made to fail.
  std::vector<void*> slots;
};

// Covers the calls that could touch missing storage: reading or popping gives null, erasing does
// nothing, and copying or assigning an empty list needs no array. The inner scope ends first, so
// the destructors run before the count is read.
TEST(ListVoidPtrAllocationTest, EmptyListsAllocateNothing) {
  AllocationProbe probe;
  {
    ListVoidPtr list;
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_EQ(list.GetCount(), 0u);
    EXPECT_EQ(list.GetItem(0), nullptr);
    EXPECT_EQ(list.PopFront(), nullptr);
    list.Erase(0);
    ListVoidPtr copy(list);
    copy = list;
  }
  EXPECT_EQ(probe.Attempts(), 0u);
}

TEST(ListVoidPtrAllocationTest, EachGrowthIsOneAllocation) {
  AllocationProbe probe;
  {
    ListVoidPtr list;
    const unsigned int pushesBefore[] = {1, 16, 17, 32, 33, 100};
    // Capacity grows by 16 slots at a time, so n pushes cost n / 16 allocations, rounded up: 16
    // pushes need 1, 17 need 2 and 100 need 7. The push counts must ascend, because `pushed`
    // carries on from row to row.
    const std::size_t expected[] = {1, 1, 2, 2, 3, 7};
    unsigned int pushed = 0;
    for (std::size_t i = 0; i < 6; ++i) {
      while (pushed < pushesBefore[i]) {
        ASSERT_TRUE(list.PushFront(Item(pushed++)).IsOK());
      }
      EXPECT_EQ(probe.Attempts(), expected[i]) << pushed << " pushes";
      EXPECT_EQ(probe.Outstanding(), 1) << "the old storage is released";
    }
    // Removing never allocates nor releases.
    PopFronts(list, 50);
    list.Erase(3);
    EXPECT_EQ(probe.Attempts(), 7u);
    EXPECT_EQ(probe.Outstanding(), 1);
  }
  EXPECT_EQ(probe.Outstanding(), 0);
}

TEST(ListVoidPtrAllocationTest, DestructionReleasesOnlyTheStorage) {
  std::vector<int*> objects;
  // Reserved before the probe starts, so that the vector's own array is not counted and the 20
  // integers are the only other allocations.
  objects.reserve(20);
  AllocationProbe probe;
  {
    ListVoidPtr list;
    for (int n = 0; n < 20; ++n) {
      objects.push_back(new int(n));
      ASSERT_TRUE(list.PushBack(objects.back()).IsOK());
    }
  }
  // The list is gone by now. A leaked array would make this 21, and a list that deleted its items
  // would make it less than 20; the loop then reads each integer before freeing it.
  EXPECT_EQ(probe.Outstanding(), 20);
  for (int n = 0; n < 20; ++n) {
    EXPECT_EQ(*objects[n], n);
    delete objects[n];
  }
  EXPECT_EQ(probe.Outstanding(), 0);
}

// A failed growth, from lists in different states, by either push.
struct GrowthState {
  // Becomes part of the generated test name, so it may hold only letters, digits and underscores
  // and must be unique among the states.
  const char* name;
  std::function<void(ListVoidPtr&)> build;
  friend void PrintTo(const GrowthState& c, std::ostream* os) { *os << c.name; }
};

// Each state must end with as many items as slots, so that the next push has to grow. A new list
// qualifies with 0 of 0.
const GrowthState kGrowthStates[] = {
    {"New", [](ListVoidPtr&) {}},
    {"FullFromSlotZero", [](ListVoidPtr& l) { PushBackRange(l, 0, 16); }},
    {"FullWrapped",
     [](ListVoidPtr& l) {
       // Sixteen pushes fill slots 0 to 15, ten pops move the head to slot 10, and ten more pushes
       // reuse slots 0 to 9: full again, with the items running across the end of the array.
       PushBackRange(l, 0, 16);
       PopFronts(l, 10);
       PushBackRange(l, 100, 110);
     }},
    {"FullOfThirtyTwoByPushFront",
     [](ListVoidPtr& l) {
       // The first push lands in slot 15 and the 16th in slot 0. The 17th grows the ring to 32
       // slots and lands in slot 31, and the 32nd ends at slot 16, so this state is full and
       // wrapped as well.
       for (std::uintptr_t n = 0; n < 32; ++n)
         ASSERT_TRUE(l.PushFront(Item(n)).IsOK());
     }},
};

class ListVoidPtrFailedGrowthTest
    : public ::testing::TestWithParam<std::tuple<GrowthState, bool>> {};

TEST_P(ListVoidPtrFailedGrowthTest, ReportsAndLeavesTheListAsItWas) {
  const GrowthState& state = std::get<0>(GetParam());
  const bool front = std::get<1>(GetParam());
  ListVoidPtr list;
  state.build(list);
  ASSERT_EQ(list.GetCount(), Peer::Capacity(list)) << "the push must grow";
  const Snapshot before(list);
  const std::vector<void*> items = Items(list);
  {
    // Just the first allocation fails, yet one attempt is expected in all: a push that quietly
    // tried again would succeed here and be noticed.
    AllocationProbe probe(/*failAt=*/1);
    const Result result =
        front ? list.PushFront(Item(999)) : list.PushBack(Item(999));
    EXPECT_EQ(result.GetCode(), Result::NOT_ENOUGH_MEMORY);
    EXPECT_EQ(result.GetDescription(), nullptr);
    EXPECT_EQ(probe.Attempts(), 1u);
    EXPECT_EQ(probe.Failures(), 1u);
  }
  // Both comparisons are needed: the snapshot shows that the layout did not move, the items that
  // the order seen by callers is the same.
  EXPECT_TRUE(Snapshot(list) == before);
  EXPECT_EQ(Items(list), items);

  // The same push succeeds once memory is there again.
  ASSERT_TRUE(
      (front ? list.PushFront(Item(999)) : list.PushBack(Item(999))).IsOK());
  EXPECT_EQ(list.GetItem(front ? 0 : list.GetCount() - 1), Item(999));
  EXPECT_EQ(list.GetCount(), items.size() + 1);
}

INSTANTIATE_TEST_SUITE_P(
    States, ListVoidPtrFailedGrowthTest,
    ::testing::Combine(::testing::ValuesIn(kGrowthStates), ::testing::Bool()),
    [](const ::testing::TestParamInfo<std::tuple<GrowthState, bool>>& info) {
      return std::string(std::get<0>(info.param).name) +
             (std::get<1>(info.param) ? "_PushFront" : "_PushBack");
    });

// Capacities whose next step cannot be sized: the capacity itself would
// overflow 32 bits, or (on 32-bit targets) the array's byte size would. The
// state is faked over a one-slot array that the failed growth never reads.
struct OverflowCase {
  const char* name;
  // Growth adds 16 slots. From 0xFFFFFFF0 that wraps to 0 in 32 bits; from 0x3FFFFFF0 it gives
  // 0x40000000 slots, which at 4 bytes a pointer are 2^32 bytes, one more than a 32-bit size_t can
  // hold.
  std::uint32_t capacity;
  bool only32Bit;
  friend void PrintTo(const OverflowCase& c, std::ostream* os) {
    *os << c.name;
  }
};

class ListVoidPtrOverflowTest : public ::testing::TestWithParam<OverflowCase> {
};

TEST_P(ListVoidPtrOverflowTest, GrowthFailsWithoutAllocating) {
  const OverflowCase& c = GetParam();
  // With 8-byte pointers the second case asks for 8 GiB, which can be sized. The push could then
  // really allocate and go on to copy from the one-slot array.
  if (c.only32Bit && sizeof(std::size_t) > 4) {
    GTEST_SKIP() << "the byte size fits a 64-bit size_t";
  }
  void* dummy[1] = {Item(1)};
  ListVoidPtr list;
  // Count equals capacity, so either push must grow before it writes an item. The head of 5 is an
  // arbitrary non-zero value that would show a reset.
  std::uint32_t count = c.capacity;
  std::uint32_t head = 5;
  std::uint32_t capacity = c.capacity;
  void** storage = dummy;
  // After the exchange the locals hold the list's own state. Until it is swapped back no assertion
  // may return early, since the list's destructor would then try to release the array on the
  // stack. Results are therefore copied out first and checked afterwards.
  Peer::Swap(list, count, head, capacity, storage);
  Result pushBack;
  Result pushFront;
  std::size_t attempts;
  {
    AllocationProbe probe;
    pushBack = list.PushBack(Item(2));
    pushFront = list.PushFront(Item(3));
    attempts = probe.Attempts();
  }
  const unsigned int countAfter = list.GetCount();
  const std::uint32_t headAfter = Peer::Head(list);
  const std::uint32_t capacityAfter = Peer::Capacity(list);
  void* const* storageAfter = Peer::Storage(list);
  Peer::Swap(list, count, head, capacity,
             storage);  // give the list back its own

  EXPECT_EQ(pushBack.GetCode(), Result::NOT_ENOUGH_MEMORY);
  EXPECT_EQ(pushFront.GetCode(), Result::NOT_ENOUGH_MEMORY);
  EXPECT_EQ(attempts, 0u);
  EXPECT_EQ(countAfter, c.capacity);
  EXPECT_EQ(headAfter, 5u);
  EXPECT_EQ(capacityAfter, c.capacity);
  EXPECT_EQ(storageAfter, dummy);
  EXPECT_EQ(dummy[0], Item(1));
}

INSTANTIATE_TEST_SUITE_P(
    Capacities, ListVoidPtrOverflowTest,
    ::testing::Values(OverflowCase{"LargestCapacity", 0xFFFFFFF0u, false},
                      OverflowCase{"ByteSizeOf32Bits", 0x3FFFFFF0u, true}),
    [](const ::testing::TestParamInfo<OverflowCase>& info) {
      return std::string(info.param.name);
    });

TEST(ListVoidPtrAllocationTest, FailedCopyConstructionGivesAnEmptyList) {
  ListVoidPtr source;
  PushBackRange(source, 0, 20);
  // Later allocations fail too, so a second try could not hide the first failure, and a failure
  // count of 1 shows that there was none. A constructor returns no Result; the caller can tell
  // only from the empty copy.
  AllocationProbe probe(/*failAt=*/1, /*failEveryLater=*/true);
  const ListVoidPtr copy(source);
  EXPECT_TRUE(copy.IsEmpty());
  EXPECT_EQ(Peer::Capacity(copy), 0u);
  EXPECT_EQ(Peer::Storage(copy), nullptr);
  EXPECT_EQ(probe.Failures(), 1u);
  EXPECT_EQ(probe.Outstanding(), 0);
  EXPECT_EQ(source.GetCount(), 20u);
}

TEST(ListVoidPtrAllocationTest, FailedAssignmentLeavesTheTargetUnchanged) {
  ListVoidPtr source;
  PushBackRange(source, 0, 40);
  ListVoidPtr target;
  PushBackRange(target, 500, 516);
  PopFronts(target, 9);
  // Seven items remain in slots 9 to 15 and the five new ones take slots 0 to 4. The 40 items of
  // the source cannot fit in 16 slots, so the assignment must allocate, and it must do so before
  // it touches the target's items.
  PushBackRange(target, 600, 605);  // wrapped, 12 items in 16 slots
  const Snapshot before(target);
  const std::vector<void*> items = Items(target);
  {
    AllocationProbe probe(/*failAt=*/1, /*failEveryLater=*/true);
    target = source;
    EXPECT_EQ(probe.Failures(), 1u);
    EXPECT_EQ(probe.Outstanding(), 0);
  }
  EXPECT_TRUE(Snapshot(target) == before);
  EXPECT_EQ(Items(target), items);
}

TEST(ListVoidPtrAllocationTest, AssignmentThatFitsAllocatesNothing) {
  ListVoidPtr target;
  // Forty items leave the target with 48 slots, enough for the 33 of the source. The storage
  // address must therefore stay the same, while the order is compared through Items because the
  // slots may differ.
  PushBackRange(target, 500, 540);
  ListVoidPtr source;
  PushBackRange(source, 0, 33);
  void* const* storage = Peer::Storage(target);
  {
    AllocationProbe probe(/*failAt=*/1, /*failEveryLater=*/true);
    target = source;
    EXPECT_EQ(probe.Attempts(), 0u);
  }
  EXPECT_EQ(Peer::Storage(target), storage);
  EXPECT_EQ(Items(target), Items(source));
}

}  // namespace
}  // namespace list_test
}  // namespace KelvoBaseLib
