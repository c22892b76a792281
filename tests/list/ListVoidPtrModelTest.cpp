// SPDX-License-Identifier: Apache-2.0
// ListVoidPtr against std::deque<void*>: long seeded runs of random
// operations, checked after every step, that wrap and grow many times.

#include <KelvoBaseLib/ListVoidPtr.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <random>

#include "ListVoidPtrTestPeer.h"

namespace KelvoBaseLib {
namespace list_test {
namespace {

enum class Op { kPushBack, kPushFront, kPopFront, kErase, kGetItem, kCopy };

// Pushes outweigh removals, so the list keeps growing; PushFront and
// PopFront keep moving the head, so the ring wraps in every direction.
Op PickOp(std::mt19937& random) {
  // Taking the remainder of the raw generator output makes a seed replay the same operations with
  // every standard library. Pushes get 56 of 100 rolls and removals 33, so the list gains about 23
  // items in 100 steps.
  const unsigned int roll = random() % 100;
  if (roll < 34) return Op::kPushBack;
  if (roll < 56) return Op::kPushFront;
  if (roll < 80) return Op::kPopFront;
  if (roll < 89) return Op::kErase;
  if (roll < 99) return Op::kGetItem;
  return Op::kCopy;
}

class ListVoidPtrModelTest : public ::testing::TestWithParam<std::uint32_t> {
 protected:
  // The count is compared first, which keeps the indexing of the deque in range. A failed ASSERT
  // here returns from this helper only, so the test loop has to look for fatal failures itself.
  void ExpectSameItems(const ListVoidPtr& list, const char* what) {
    ASSERT_EQ(list.GetCount(), model_.size()) << what;
    for (std::size_t i = 0; i < model_.size(); ++i) {
      ASSERT_EQ(list.GetItem(static_cast<unsigned int>(i)), model_[i])
          << what << ", position " << i;
    }
  }

  // Holds after every operation: capacity is a multiple of 16, the count never exceeds it, and the
  // head is a valid slot, or 0 while there is no storage.
  void ExpectInvariants(const ListVoidPtr& list) {
    const std::uint32_t capacity = Peer::Capacity(list);
    ASSERT_EQ(capacity % 16, 0u);
    ASSERT_LE(list.GetCount(), capacity);
    ASSERT_TRUE(capacity == 0 ? Peer::Head(list) == 0
                              : Peer::Head(list) < capacity);
    ASSERT_EQ(list.IsEmpty(), model_.empty());
    ASSERT_EQ(list.GetCount(), model_.size());
  }

  std::deque<void*> model_;
};

TEST_P(ListVoidPtrModelTest, MatchesADeque) {
  std::mt19937 random(GetParam());
  ListVoidPtr list;
  // Each push takes a new number, so no two items in the list are equal and a misplaced or
  // repeated one cannot pass for another.
  std::uintptr_t nextItem = 0;
  unsigned int growths = 0;
  unsigned int wrappedSteps = 0;
  const int kSteps = 30000;

  for (int step = 0; step < kSteps; ++step) {
    const std::uint32_t capacityBefore = Peer::Capacity(list);
    const std::uint32_t headBefore = Peer::Head(list);
    const unsigned int count = list.GetCount();
    switch (PickOp(random)) {
      case Op::kPushBack:
        ASSERT_TRUE(list.PushBack(Item(nextItem)).IsOK());
        model_.push_back(Item(nextItem++));
        break;
      case Op::kPushFront:
        ASSERT_TRUE(list.PushFront(Item(nextItem)).IsOK());
        model_.push_front(Item(nextItem++));
        break;
      case Op::kPopFront:
        if (model_.empty()) {
          ASSERT_EQ(list.PopFront(), nullptr);
        } else {
          ASSERT_EQ(list.PopFront(), model_.front());
          model_.pop_front();
        }
        break;
      case Op::kErase: {
        // Mostly valid positions, sometimes one past the end.
        const unsigned int index = random() % (count + 1);
        list.Erase(index);
        if (index < count) model_.erase(model_.begin() + index);
        ASSERT_EQ(Peer::Head(list), headBefore) << "Erase moved the head";
        break;
      }
      case Op::kGetItem: {
        const unsigned int index = random() % (count + 2);
        ASSERT_EQ(list.GetItem(index), index < count ? model_[index] : nullptr);
        break;
      }
      case Op::kCopy: {
        const ListVoidPtr copy(list);
        ExpectSameItems(copy, "copy");
        ListVoidPtr assigned;
        // Gives the target storage and an item of its own, so the assignment has to replace
        // contents, also when the source is empty. This item never enters the model.
        ASSERT_TRUE(assigned.PushBack(Item(nextItem++)).IsOK());
        assigned = list;
        ExpectSameItems(assigned, "assigned");
        break;
      }
    }
    ExpectInvariants(list);
    if (Peer::Capacity(list) != capacityBefore) {
      ++growths;
      ASSERT_EQ(Peer::Capacity(list), capacityBefore + 16);
      // Growth by PushBack leaves the head at slot 0. PushFront then puts its new item before slot
      // 0, which is the last slot: 31 after growing from 16 to 32.
      ASSERT_TRUE(Peer::Head(list) == 0 ||
                  Peer::Head(list) == Peer::Capacity(list) - 1)
          << "after growth the items start at slot 0";
    }
    // Counts the steps on which the items run past the end of the array: head 15 with 2 items in
    // 16 slots gives 17 and wraps, while head 14 gives 16 and does not.
    if (Peer::Head(list) + list.GetCount() > Peer::Capacity(list))
      ++wrappedSteps;
    // A full comparison takes time in proportion to the list's length, so it runs on every 64th
    // step; the cheaper invariants are checked on each one.
    if (step % 64 == 0) ExpectSameItems(list, "periodic check");
    // Stops at the first broken step, before later operations act on a list and a model that no
    // longer agree.
    if (HasFatalFailure()) return;
  }
  ExpectSameItems(list, "final check");

  // The run is only worth something if it exercised growth and wrapping.
  EXPECT_GE(growths, 50u);
  EXPECT_GE(wrappedSteps, static_cast<unsigned int>(kSteps / 4));
}

INSTANTIATE_TEST_SUITE_P(Seeds, ListVoidPtrModelTest,
                         ::testing::Values(1u, 2u, 20240611u, 0xC0FFEEu));

}  // namespace
}  // namespace list_test
}  // namespace KelvoBaseLib
