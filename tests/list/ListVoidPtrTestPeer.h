// SPDX-License-Identifier: Apache-2.0
// ListVoidPtrTestPeer.h: the tests' view of a list's ring layout, and
// helpers shared by the list's tests.

#ifndef KELVOBASELIB_TESTS_LIST_LISTVOIDPTRTESTPEER_H_
#define KELVOBASELIB_TESTS_LIST_LISTVOIDPTRTESTPEER_H_

#include <KelvoBaseLib/ListVoidPtr.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

namespace KelvoBaseLib {

struct ListVoidPtrTestPeer {
  static std::uint32_t Head(const ListVoidPtr& list) { return list.head_; }
  static std::uint32_t Capacity(const ListVoidPtr& list) {
    return list.capacity_;
  }
  static void* const* Storage(const ListVoidPtr& list) { return list.storage_; }
  static void* Slot(const ListVoidPtr& list, std::uint32_t slot) {
    return list.storage_[slot];
  }

  // Replaces the list's whole state; returns the previous one in the same
  // arguments, so a second call restores it.
  static void Swap(ListVoidPtr& list, std::uint32_t& count, std::uint32_t& head,
                   std::uint32_t& capacity, void**& storage) {
    std::swap(list.count_, count);
    std::swap(list.head_, head);
    std::swap(list.capacity_, capacity);
    std::swap(list.storage_, storage);
  }
};

namespace list_test {

using Peer = ListVoidPtrTestPeer;

// A distinct, never null item value. The list never dereferences items.
inline void* Item(std::uintptr_t n) { return reinterpret_cast<void*>(n + 1); }

// PushBack of the items numbered first to end - 1.
inline void PushBackRange(ListVoidPtr& list, std::uintptr_t first,
                          std::uintptr_t end) {
  for (std::uintptr_t n = first; n < end; ++n) {
    ASSERT_TRUE(list.PushBack(Item(n)).IsOK());
  }
}

inline void PopFronts(ListVoidPtr& list, unsigned int count) {
  for (unsigned int i = 0; i < count; ++i) (void)list.PopFront();
}

// The items in position order, read through GetItem.
inline std::vector<void*> Items(const ListVoidPtr& list) {
  std::vector<void*> items;
  for (unsigned int i = 0; i < list.GetCount(); ++i) {
    items.push_back(const_cast<void*>(list.GetItem(i)));
  }
  return items;
}

// Every slot of the storage, in slot order.
inline std::vector<void*> Slots(const ListVoidPtr& list) {
  std::vector<void*> slots;
  for (std::uint32_t s = 0; s < Peer::Capacity(list); ++s) {
    slots.push_back(Peer::Slot(list, s));
  }
  return slots;
}

}  // namespace list_test
}  // namespace KelvoBaseLib

#endif  // KELVOBASELIB_TESTS_LIST_LISTVOIDPTRTESTPEER_H_
