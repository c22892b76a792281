// SPDX-License-Identifier: Apache-2.0
// The library's exported PushBack, PushFront and PopFront. Callers built
// with GCC or Clang for ELF inline the header's definitions, so the other
// tests never reach the exported ones there. This file is compiled without
// inlining (see CMakeLists.txt): the header's definitions are never emitted,
// so every call here binds to the shared library's symbols, and a build
// whose library lacks one of them fails to link. The same calls also go
// through member pointers, as a binding that looks the members up would.

#include <KelvoBaseLib/ListVoidPtr.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <vector>

#include "ListVoidPtrTestPeer.h"

namespace KelvoBaseLib {
namespace list_test {
namespace {

using Push = Result (ListVoidPtr::*)(void*);
using Pop = void* (ListVoidPtr::*)();

std::vector<void*> ItemRange(std::uintptr_t first, std::uintptr_t end) {
  std::vector<void*> items;
  for (std::uintptr_t n = first; n < end; ++n) items.push_back(Item(n));
  return items;
}

// Layouts that only the exported definitions produce in this file: the
// first push at either end, growth in both directions while wrapped.
TEST(ListVoidPtrExportedTest, PushesLayTheRingOutAsTheHeaderDoes) {
  ListVoidPtr front;
  ASSERT_TRUE(front.PushFront(Item(0)).IsOK());
  EXPECT_EQ(Peer::Capacity(front), 16u);
  EXPECT_EQ(Peer::Head(front), 15u);
  EXPECT_EQ(Peer::Slot(front, 15), Item(0));
  ASSERT_TRUE(front.PushBack(Item(1)).IsOK());
  EXPECT_EQ(Peer::Slot(front, 0), Item(1));

  // A full ring of 16 with its head at 10, then one more at either end.
  for (const bool atFront : {false, true}) {
    ListVoidPtr list;
    PushBackRange(list, 0, 10);
    PopFronts(list, 10);
    PushBackRange(list, 10, 26);
    ASSERT_EQ(Peer::Head(list), 10u);
    ASSERT_EQ(list.GetCount(), 16u);
    const Result pushed =
        atFront ? list.PushFront(Item(99)) : list.PushBack(Item(99));
    ASSERT_TRUE(pushed.IsOK());
    EXPECT_EQ(pushed.GetDescription(), nullptr);
    EXPECT_EQ(Peer::Capacity(list), 32u);
    std::vector<void*> expected = ItemRange(10, 26);
    if (atFront) {
      EXPECT_EQ(Peer::Head(list), 31u);
      EXPECT_EQ(Peer::Slot(list, 31), Item(99));
      expected.insert(expected.begin(), Item(99));
    } else {
      EXPECT_EQ(Peer::Head(list), 0u);
      EXPECT_EQ(Peer::Slot(list, 16), Item(99));
      expected.push_back(Item(99));
    }
    EXPECT_EQ(Items(list), expected) << (atFront ? "PushFront" : "PushBack");
  }
}

// A queue and a stack through member pointers, over several growths and
// laps of the ring, against a deque; PopFront on the emptied list too.
TEST(ListVoidPtrExportedTest, MemberPointersQueueAndStackLikeADeque) {
  const Push pushBack = &ListVoidPtr::PushBack;
  const Push pushFront = &ListVoidPtr::PushFront;
  const Pop popFront = &ListVoidPtr::PopFront;
  for (const bool asStack : {false, true}) {
    ListVoidPtr list;
    std::deque<void*> model;
    std::uintptr_t next = 0;
    for (int round = 0; round < 40; ++round) {
      for (int i = 0; i < 7; ++i, ++next) {
        ASSERT_TRUE(
            (list.*(asStack ? pushFront : pushBack))(Item(next)).IsOK());
        if (asStack) {
          model.push_front(Item(next));
        } else {
          model.push_back(Item(next));
        }
      }
      for (int i = 0; i < 5; ++i) {
        ASSERT_EQ((list.*popFront)(), model.front()) << "round " << round;
        model.pop_front();
      }
      ASSERT_EQ(list.GetCount(), model.size());
    }
    while (!model.empty()) {
      ASSERT_EQ((list.*popFront)(), model.front());
      model.pop_front();
    }
    const std::uint32_t head = Peer::Head(list);
    EXPECT_EQ((list.*popFront)(), nullptr) << "empty";
    EXPECT_EQ(list.GetCount(), 0u);
    EXPECT_EQ(Peer::Head(list), head);
  }
}

}  // namespace
}  // namespace list_test
}  // namespace KelvoBaseLib
