// SPDX-License-Identifier: Apache-2.0
// The ring layout of ListVoidPtr, its orders, Erase, misuse and copies.

#include <KelvoBaseLib/ListVoidPtr.h>

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <ostream>
#include <vector>

#include "ListVoidPtrTestPeer.h"

namespace KelvoBaseLib {
namespace list_test {
namespace {

// Takes the same half-open bounds as PushBackRange: ItemRange(10, 26) is the sixteen items 10 to
// 25, and equal bounds give an empty vector.
std::vector<void*> ItemRange(std::uintptr_t first, std::uintptr_t end) {
  std::vector<void*> items;
  for (std::uintptr_t n = first; n < end; ++n) items.push_back(Item(n));
  return items;
}

// A full list of capacity 16 whose head is slot 10: items 10 to 25, item 10
// in slot 10 and items 16 to 25 wrapped into slots 0 to 9.
void MakeFullWrapped(ListVoidPtr& list) {
  // Sixteen pushes fill slots 0 to 15 exactly, so nothing grows. Ten pops leave items 10 to 15 in
  // slots 10 to 15, and the ten pushes that follow find room in slots 0 to 9.
  PushBackRange(list, 0, 16);
  PopFronts(list, 10);
  PushBackRange(list, 16, 26);
  // ASSERT macros return from the enclosing function, which therefore has to return void; that is
  // why the list is filled through a reference.
  ASSERT_EQ(list.GetCount(), 16u);
  ASSERT_EQ(Peer::Head(list), 10u);
  ASSERT_EQ(Peer::Capacity(list), 16u);
}

TEST(ListVoidPtrLayoutTest, NewListIsEmptyWithoutStorage) {
  const ListVoidPtr list;
  EXPECT_EQ(list.GetCount(), 0u);
  EXPECT_TRUE(list.IsEmpty());
  EXPECT_EQ(Peer::Head(list), 0u);
  EXPECT_EQ(Peer::Capacity(list), 0u);
  // Storage is first obtained by a push, so constructing a list allocates no slots.
  EXPECT_EQ(Peer::Storage(list), nullptr);
}

TEST(ListVoidPtrLayoutTest, FirstPushBackTakesSlotZero) {
  ListVoidPtr list;
  const Result result = list.PushBack(Item(7));
  EXPECT_TRUE(result.IsOK());
  // A successful result carries no text, so the description is null and not an empty string.
  EXPECT_EQ(result.GetDescription(), nullptr);
  EXPECT_EQ(Peer::Capacity(list), 16u);
  EXPECT_EQ(Peer::Head(list), 0u);
  EXPECT_EQ(Peer::Slot(list, 0), Item(7));
  EXPECT_EQ(list.GetCount(), 1u);
  EXPECT_FALSE(list.IsEmpty());
}

TEST(ListVoidPtrLayoutTest, FirstPushFrontTakesSlotFifteen) {
  ListVoidPtr list;
  ASSERT_TRUE(list.PushFront(Item(1)).IsOK());
  EXPECT_EQ(Peer::Capacity(list), 16u);
  // PushFront steps the head back by one modulo the capacity: from 0 in 16 slots it lands on 15.
  EXPECT_EQ(Peer::Head(list), 15u);
  EXPECT_EQ(Peer::Slot(list, 15), Item(1));
  EXPECT_EQ(list.GetItem(0), Item(1));

  // Position 1 is slot (15 + 1) % 16 = 0, so the two neighbours sit at opposite ends of the
  // storage. PushBack leaves the head where it is.
  ASSERT_TRUE(list.PushBack(Item(2)).IsOK());
  EXPECT_EQ(Peer::Slot(list, 0), Item(2));
  EXPECT_EQ(list.GetItem(1), Item(2));
  EXPECT_EQ(Peer::Head(list), 15u);
}

TEST(ListVoidPtrLayoutTest, GrowsByFixedStepsOfSixteen) {
  ListVoidPtr list;
  PushBackRange(list, 0, 1);
  // Taken after the first push, since there is no storage to compare before it.
  void* const* first = Peer::Storage(list);
  PushBackRange(list, 1, 16);
  EXPECT_EQ(Peer::Capacity(list), 16u);
  EXPECT_EQ(Peer::Storage(list), first);  // no growth within the 16 slots

  const std::uint32_t expected[] = {32, 48, 64};
  std::uintptr_t next = 16;
  for (const std::uint32_t capacity : expected) {
    // The list is full here, so this single push forces the growth. The fifteen pushes at the end
    // of the round fill the new slots, which makes the next round start full again: item 16 brings
    // capacity 32, items 17 to 31 fill it.
    PushBackRange(list, next, next + 1);
    EXPECT_EQ(Peer::Capacity(list), capacity);
    EXPECT_EQ(Peer::Head(list), 0u);
    PushBackRange(list, next + 1, next + 16);
    next += 16;
  }
  EXPECT_EQ(Items(list), ItemRange(0, next));
}

TEST(ListVoidPtrLayoutTest, WrapsAroundToTheFirstSlots) {
  ListVoidPtr list;
  PushBackRange(list, 0, 16);
  // Four pops move the head to 4 and leave twelve items, so the next push goes to slot (4 + 12) %
  // 16 = 0. Three pushes make fifteen items, which still fit without growth.
  PopFronts(list, 4);
  PushBackRange(list, 16, 19);
  EXPECT_EQ(Peer::Capacity(list), 16u);
  EXPECT_EQ(Peer::Head(list), 4u);
  EXPECT_EQ(Peer::Slot(list, 0), Item(16));
  EXPECT_EQ(Peer::Slot(list, 1), Item(17));
  EXPECT_EQ(Peer::Slot(list, 2), Item(18));
  EXPECT_EQ(Items(list), ItemRange(4, 19));
}

struct WrappedGrowthCase {
  const char* name;
  bool front;
  std::uint32_t newSlot;  // where the new item lands
  std::uint32_t newHead;
  // GoogleTest finds this overload by argument type and prints the case's name in failures instead
  // of the raw bytes of the struct.
  friend void PrintTo(const WrappedGrowthCase& c, std::ostream* os) {
    *os << c.name;
  }
};

class ListVoidPtrWrappedGrowthTest
    : public ::testing::TestWithParam<WrappedGrowthCase> {};

// Pushing onto a full ring makes it grow while its items are wrapped. The old items must be
// unwrapped in position order, because slot arithmetic modulo 32 would no longer find those left
// in slots 0 to 9 behind slot 15.
TEST_P(ListVoidPtrWrappedGrowthTest, LaysTheItemsOutFromSlotZero) {
  const WrappedGrowthCase& c = GetParam();
  ListVoidPtr list;
  MakeFullWrapped(list);
  const Result result =
      c.front ? list.PushFront(Item(99)) : list.PushBack(Item(99));
  ASSERT_TRUE(result.IsOK());

  EXPECT_EQ(Peer::Capacity(list), 32u);
  EXPECT_EQ(Peer::Head(list), c.newHead);
  EXPECT_EQ(Peer::Slot(list, c.newSlot), Item(99));
  const std::vector<void*> slots = Slots(list);
  // The sixteen old items fill slots 0 to 15 whichever end was pushed; the new item lies outside
  // that part.
  EXPECT_EQ(std::vector<void*>(slots.begin(), slots.begin() + 16),
            ItemRange(10, 26));
  std::vector<void*> expected = ItemRange(10, 26);
  expected.insert(c.front ? expected.begin() : expected.end(), Item(99));
  EXPECT_EQ(Items(list), expected);
}

// After the growth the old items start at slot 0. PushBack then uses slot (0 + 16) % 32 = 16 and
// keeps the head, while PushFront steps back from 0 to slot 31, which becomes the head.
INSTANTIATE_TEST_SUITE_P(
    Pushes, ListVoidPtrWrappedGrowthTest,
    ::testing::Values(WrappedGrowthCase{"PushBack", false, 16, 0},
                      WrappedGrowthCase{"PushFront", true, 31, 31}),
    [](const ::testing::TestParamInfo<WrappedGrowthCase>& info) {
      // GoogleTest builds the test's full name from this, so names must be unique within the suite
      // and use only letters, digits and underscores.
      return std::string(info.param.name);
    });

TEST(ListVoidPtrOrderTest, BackIsFifoAndFrontIsLifoAcrossGrowth) {
  ListVoidPtr queue;
  ListVoidPtr stack;
  // Forty items pass the 16 and 32 slot limits, so both lists grow twice after their first
  // allocation, the stack with its head away from slot 0.
  for (std::uintptr_t n = 0; n < 40; ++n) {
    ASSERT_TRUE(queue.PushBack(Item(n)).IsOK());
    ASSERT_TRUE(stack.PushFront(Item(n)).IsOK());
  }
  for (std::uintptr_t n = 0; n < 40; ++n) {
    EXPECT_EQ(queue.PopFront(), Item(n));
    // The last item pushed to the front comes out first: 39 for n = 0, down to 0 for n = 39.
    EXPECT_EQ(stack.PopFront(), Item(39 - n));
  }
  EXPECT_TRUE(queue.IsEmpty());
  EXPECT_TRUE(stack.IsEmpty());
}

// Erase on the full wrapped list (head 10): positions before the wrap, on
// the last slot, on slot 0 and at the end.
class ListVoidPtrEraseTest : public ::testing::TestWithParam<unsigned int> {};

TEST_P(ListVoidPtrEraseTest, MovesTheItemsBehindAndKeepsTheHead) {
  const unsigned int index = GetParam();
  ListVoidPtr list;
  MakeFullWrapped(list);
  // Erase moves items between slots, so the old contents are saved to tell moved slots from
  // untouched ones.
  const std::vector<void*> slotsBefore = Slots(list);
  void* const* storage = Peer::Storage(list);

  list.Erase(index);

  std::vector<void*> expected = ItemRange(10, 26);
  // The vector's own erase is the model for the resulting order.
  expected.erase(expected.begin() + index);
  EXPECT_EQ(Items(list), expected);
  EXPECT_EQ(Peer::Head(list), 10u);
  EXPECT_EQ(Peer::Storage(list), storage);
  // The former last item's slot (9) keeps its stale copy.
  EXPECT_EQ(Peer::Slot(list, 9), slotsBefore[9]);
  // Slots in front of the erased one are untouched.
  for (unsigned int i = 0; i < index; ++i) {
    // Position i of a list with head 10 lives in slot (10 + i) % 16: position 5 is slot 15 and
    // position 6 is slot 0.
    const std::uint32_t slot = (10 + i) % 16;
    EXPECT_EQ(Peer::Slot(list, slot), slotsBefore[slot]) << "slot " << slot;
  }
}

// Position 0 moves fifteen items, 5 and 6 lie on either side of the wrap, 14 moves a single item
// and 15, in slot 9, moves none.
INSTANTIATE_TEST_SUITE_P(Positions, ListVoidPtrEraseTest,
                         ::testing::Values(0u, 3u, 5u, 6u, 7u, 14u, 15u));

TEST(ListVoidPtrEraseTest, EraseOfTheLastOnlyLowersTheCount) {
  ListVoidPtr list;
  PushBackRange(list, 0, 5);
  // Only the five written slots: the others were never written.
  const std::vector<void*> all = Slots(list);
  const std::vector<void*> slotsBefore(all.begin(), all.begin() + 5);
  // Position 4 has nothing behind it, so no slot is rewritten and the erased pointer stays in slot
  // 4 beyond the count.
  list.Erase(4);
  EXPECT_EQ(list.GetCount(), 4u);
  const std::vector<void*> after = Slots(list);
  EXPECT_EQ(std::vector<void*>(after.begin(), after.begin() + 5), slotsBefore);
  EXPECT_EQ(Peer::Head(list), 0u);
}

TEST(ListVoidPtrEraseTest, EraseOfTheFirstShiftsTheRestTowardTheFront) {
  ListVoidPtr list;
  PushBackRange(list, 0, 5);
  list.Erase(0);
  // Erasing position 0 gives the same order as PopFront but by other means: items 1 to 4 move down
  // into slots 0 to 3, whereas PopFront advances the head.
  EXPECT_EQ(Peer::Head(list), 0u);
  EXPECT_EQ(Items(list), ItemRange(1, 5));
  EXPECT_EQ(Peer::Slot(list, 4), Item(4));  // stale copy of the old last
}

// Misuse on lists in different states: out-of-range reads give null and
// out-of-range removals change nothing.
struct MisuseCase {
  const char* name;
  // Receives a newly constructed list and brings it into the state under test.
  std::function<void(ListVoidPtr&)> build;
  friend void PrintTo(const MisuseCase& c, std::ostream* os) { *os << c.name; }
};

class ListVoidPtrMisuseTest : public ::testing::TestWithParam<MisuseCase> {};

TEST_P(ListVoidPtrMisuseTest, OutOfRangeIsHarmless) {
  ListVoidPtr list;
  GetParam().build(list);
  const unsigned int count = list.GetCount();
  const std::vector<void*> items = Items(list);
  const std::uint32_t head = Peer::Head(list);
  const std::uint32_t capacity = Peer::Capacity(list);

  // The const reference selects the const overload of GetItem, so both overloads are checked.
  const ListVoidPtr& view = list;
  // The count is the first invalid position even when its slot exists, as in a list of 3 items
  // with 16 slots. UINT_MAX catches a range check made after adding the head: 10 + UINT_MAX wraps
  // to 9, a real slot.
  for (const unsigned int index : {count, count + 1, capacity, capacity + 1,
                                   static_cast<unsigned int>(UINT_MAX)}) {
    EXPECT_EQ(list.GetItem(index), nullptr) << index;
    EXPECT_EQ(view.GetItem(index), nullptr) << index;
    list.Erase(index);
  }
  // Popping a list with items would change the state compared below. The second pop shows that the
  // first did not take the count below zero.
  if (count == 0) {
    EXPECT_EQ(list.PopFront(), nullptr);
    EXPECT_EQ(list.PopFront(), nullptr);
  }

  EXPECT_EQ(list.GetCount(), count);
  EXPECT_EQ(Items(list), items);
  EXPECT_EQ(Peer::Head(list), head);
  EXPECT_EQ(Peer::Capacity(list), capacity);
  // Still usable as before.
  ASSERT_TRUE(list.PushBack(Item(500)).IsOK());
  // For the full list this push also has to grow the storage, so the new item is found at position
  // 16.
  EXPECT_EQ(list.GetItem(count), Item(500));
}

INSTANTIATE_TEST_SUITE_P(
    States, ListVoidPtrMisuseTest,
    ::testing::Values(
        MisuseCase{"New", [](ListVoidPtr&) {}},
        MisuseCase{"EmptiedWithStorage",
                   [](ListVoidPtr& l) {
                     // Twenty items need more than 16 slots, so the list has grown to 32 before
                     // the pops empty it.
                     PushBackRange(l, 0, 20);
                     PopFronts(l, 20);
                   }},
        MisuseCase{"ThreeItems",
                   [](ListVoidPtr& l) { PushBackRange(l, 0, 3); }},
        MisuseCase{"FullWrapped", [](ListVoidPtr& l) { MakeFullWrapped(l); }}),
    [](const ::testing::TestParamInfo<MisuseCase>& info) {
      return std::string(info.param.name);
    });

// Copies of sources built by `pushes` PushBacks, `pops` PopFronts, then
// `refills` more PushBacks (which wrap once the pops made room at the front).
struct CopyCase {
  const char* name;
  unsigned int pushes;
  unsigned int pops;
  unsigned int refills;
  // The item count rounded up to a multiple of 16, whatever the capacity of the source.
  std::uint32_t copyCapacity;
  friend void PrintTo(const CopyCase& c, std::ostream* os) { *os << c.name; }
};

class ListVoidPtrCopyTest : public ::testing::TestWithParam<CopyCase> {};

TEST_P(ListVoidPtrCopyTest, CopyHoldsTheItemsInOrderInStorageOfItsOwn) {
  const CopyCase& c = GetParam();
  ListVoidPtr source;
  PushBackRange(source, 0, c.pushes);
  PopFronts(source, c.pops);
  // Numbering goes on where the first pushes stopped, so all items stay distinct and a misplaced
  // one shows.
  PushBackRange(source, c.pushes, c.pushes + c.refills);
  const std::vector<void*> items = Items(source);

  ListVoidPtr copy(source);
  EXPECT_EQ(Items(copy), items);
  EXPECT_EQ(Peer::Head(copy), 0u);
  EXPECT_EQ(Peer::Capacity(copy), c.copyCapacity);
  EXPECT_NE(Peer::Storage(copy), Peer::Storage(source));

  // This list has no storage yet, so the assignment has to allocate and ends with the same
  // capacity as the copy constructor.
  ListVoidPtr assigned;
  assigned = source;
  EXPECT_EQ(Items(assigned), items);
  EXPECT_EQ(Peer::Capacity(assigned), c.copyCapacity);
  EXPECT_NE(Peer::Storage(assigned), Peer::Storage(source));

  // Changing one leaves the others alone.
  (void)copy.PopFront();
  // The pop before it keeps a full copy from growing, so the push writes into existing storage.
  // For FullSixteen it goes to slot (1 + 15) % 16 = 0, which would overwrite the source's item 0
  // if the two shared storage.
  ASSERT_TRUE(copy.PushBack(Item(2000)).IsOK());
  assigned.Erase(0);
  EXPECT_EQ(Items(source), items);
}

// WrappedPartial holds 16 - 6 + 3 = 13 items and needs 16 slots. WrappedInLargeStorage holds 48 -
// 40 + 10 = 18, so its copy takes 32 slots although the source has 48.
INSTANTIATE_TEST_SUITE_P(
    Sources, ListVoidPtrCopyTest,
    ::testing::Values(CopyCase{"OneItem", 1, 0, 0, 16},
                      CopyCase{"FullSixteen", 16, 0, 0, 16},
                      CopyCase{"WrappedFull", 16, 10, 10, 16},
                      CopyCase{"WrappedPartial", 16, 6, 3, 16},
                      CopyCase{"SeventeenItems", 17, 0, 0, 32},
                      CopyCase{"FewItemsInLargeStorage", 40, 35, 0, 16},
                      CopyCase{"WrappedInLargeStorage", 48, 40, 10, 32}),
    [](const ::testing::TestParamInfo<CopyCase>& info) {
      return std::string(info.param.name);
    });

TEST(ListVoidPtrCopyTest, CopyOfAnEmptyListHasNoStorage) {
  ListVoidPtr emptied;
  PushBackRange(emptied, 0, 3);
  PopFronts(emptied, 3);
  const ListVoidPtr fresh;
  // The braced list must have a single element type, hence the cast of the pointer to the
  // non-const list.
  for (const ListVoidPtr* source :
       {&fresh, static_cast<const ListVoidPtr*>(&emptied)}) {
    const ListVoidPtr copy(*source);
    EXPECT_TRUE(copy.IsEmpty());
    EXPECT_EQ(Peer::Capacity(copy), 0u);
    EXPECT_EQ(Peer::Storage(copy), nullptr);
  }
}

TEST(ListVoidPtrCopyTest, AssignmentReusesStorageThatFits) {
  ListVoidPtr target;
  PushBackRange(target, 100, 140);  // capacity 48
  // Moves the head to 7, so that a head of 0 after the assignment shows the items were laid out
  // anew from slot 0.
  PopFronts(target, 7);
  void* const* storage = Peer::Storage(target);
  ListVoidPtr source;
  MakeFullWrapped(source);

  target = source;
  EXPECT_EQ(Peer::Storage(target), storage);
  EXPECT_EQ(Peer::Capacity(target), 48u);
  EXPECT_EQ(Peer::Head(target), 0u);
  EXPECT_EQ(Items(target), ItemRange(10, 26));

  const ListVoidPtr empty;
  // Assigning an empty list drops the items but keeps the target's storage, while copy
  // construction from an empty list allocates none.
  target = empty;
  EXPECT_TRUE(target.IsEmpty());
  EXPECT_EQ(Peer::Storage(target), storage);
  ASSERT_TRUE(target.PushBack(Item(1)).IsOK());
  EXPECT_EQ(Items(target), ItemRange(1, 2));
}

TEST(ListVoidPtrCopyTest, AssignmentToItselfChangesNothing) {
  ListVoidPtr list;
  MakeFullWrapped(list);
  void* const* storage = Peer::Storage(list);
  // Assigning through a reference avoids the warning compilers give for a plain self-assignment.
  ListVoidPtr& alias = list;
  list = alias;
  EXPECT_EQ(Items(list), ItemRange(10, 26));
  // An ordinary assignment would have put the head at 0; a head still at 10 shows that the items
  // were not laid out again.
  EXPECT_EQ(Peer::Head(list), 10u);
  EXPECT_EQ(Peer::Storage(list), storage);
}

}  // namespace
}  // namespace list_test
}  // namespace KelvoBaseLib
