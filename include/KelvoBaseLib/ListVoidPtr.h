// SPDX-License-Identifier: Apache-2.0
// ListVoidPtr.h: a growable ring list of untyped pointers.
//
// ListVoidPtr keeps pointer values in a ring of slots. Items are added at
// either end, removed from the front or from any position, and read by
// position, so the list serves as a queue (PushBack + PopFront) or as a
// stack at its front (PushFront + PopFront). It stores the values only: it
// never dereferences, owns or releases what they point to.
//
// Storage. A new list has no storage and allocates nothing. The first push
// allocates 16 slots; each push that finds the list full grows it by 16
// slots (one new array, the items copied in position order to slots 0 and
// up, head index 0 afterwards). Removing items never shrinks the storage; it
// is released by the destructor. A growth that cannot get its array, or
// whose size would overflow, fails with NOT_ENOUGH_MEMORY and leaves the
// list exactly as it was. Nothing here throws.
//
// Cost. GetCount, IsEmpty, GetItem, PopFront and pushes that do not grow
// take constant time, with no division. A growth copies every item once;
// Erase moves every item behind the erased one by one slot and never moves
// the head. PushBack, PushFront and PopFront are exported like every other
// operation, and callers built with GCC or Clang for ELF targets inline
// them (internal/ListVoidPtrInline.h, the same text the library exports),
// so that a queue loop compiles into the caller: a call into the shared
// library per operation costs several times the work itself. A push that
// must grow calls into the library, which grows and finishes the push.
//
// Misuse never reads or writes outside the storage: GetItem with an index
// not below GetCount() returns null, Erase with such an index does nothing,
// PopFront on an empty list returns null and changes nothing. A null item
// is a valid item, so callers that store nulls test GetCount() instead.
//
// Copies. A copy holds the source's items in the same order in storage of
// its own: 16 slots per started 16 items, the items from slot 0, head index
// 0. A copy of an empty list has no storage.
//   - Copy construction that cannot allocate its storage gives an empty list
//     with no storage.
//   - Assignment reuses the target's storage when the source's items fit in
//     it, and then cannot fail. Otherwise it allocates new storage first; if
//     that fails, the target keeps its items, storage and layout unchanged
//     (compare GetCount() to tell). Assignment to itself changes nothing.
//
// Thread safety: a list is plain data for one thread at a time; it holds no
// lock. Callers that share one synchronise around it.

#ifndef KELVOBASELIB_LISTVOIDPTR_H_
#define KELVOBASELIB_LISTVOIDPTR_H_

#include <KelvoBaseLib/Export.h>
#include <KelvoBaseLib/Result.h>

#include <cstdint>

// Marks the growth path cold, where the compiler knows the attribute. Only
// layout: the declaration and its symbol stay what they were.
#if defined(__GNUC__)
#define KELVOBASELIB_LIST_COLD __attribute__((cold))
#else
#define KELVOBASELIB_LIST_COLD
#endif

namespace KelvoBaseLib {

// Test-only access to the ring's layout (head index, capacity, storage).
// Declared here, defined only by the library's own tests; not for users.
struct ListVoidPtrTestPeer;

// A ring list of untyped pointers, used as a queue or a stack, as the top of
// this file describes.
class KELVOBASELIB_API ListVoidPtr {
 public:
  // An empty list; it allocates nothing until the first item.
  ListVoidPtr() noexcept;
  // A list of the items of `other`, in the same order; an empty list with no
  // storage when its storage cannot be allocated (see Copies above).
  ListVoidPtr(const ListVoidPtr& other) noexcept;
  virtual ~ListVoidPtr();

  // Makes this list hold the items of `other`, in the same order; when the
  // storage this needs cannot be allocated, this list stays as it was (see
  // Copies above).
  ListVoidPtr& operator=(const ListVoidPtr& other) noexcept;

  // The number of items held.
  unsigned int GetCount() const noexcept;
  // True when no item is held.
  bool IsEmpty() const noexcept;

  // The item at position `index` (0 is the front), or null when `index` is
  // not below GetCount().
  void* GetItem(unsigned int index) noexcept;
  const void* GetItem(unsigned int index) const noexcept;

  // Add `item` after the last item, or before the first one (it becomes
  // position 0): OK. Grow first when the list is full; if that fails,
  // return NOT_ENOUGH_MEMORY and leave the list unchanged.
  Result PushBack(void* item) noexcept;
  Result PushFront(void* item) noexcept;

  // Removes and returns the first item; null on an empty list.
  void* PopFront() noexcept;

  // Removes the item at position `index`; the items behind it move up one
  // position. Does nothing when `index` is not below GetCount().
  void Erase(unsigned int index) noexcept;

 private:
  friend struct ListVoidPtrTestPeer;

  // Grows the storage by 16 slots.
  Result IncreaseSize() noexcept;
  // The pushes' path when the list is full: grows, then finishes the push
  // (at the front when `atFront`). Out of line, so that the pushes stay
  // small enough to inline everywhere, and cold, so that a caller's loop
  // keeps the push that does not grow on its straight path: without it GCC
  // put the end of a caller's loop behind the call and its Result, one
  // taken jump more per push (a tenth of a checked queue loop's speed).
  KELVOBASELIB_LIST_COLD Result GrowAndPush(void* item, bool atFront) noexcept;

  std::uint32_t count_;     // items held
  std::uint32_t head_;      // slot of position 0; 0 while there is no storage
  std::uint32_t capacity_;  // slots in storage_: 0, or a multiple of 16
  void** storage_;          // capacity_ slots, or null while capacity_ is 0
};

}  // namespace KelvoBaseLib

#undef KELVOBASELIB_LIST_COLD

#if KELVOBASELIB_HAS_CALLER_INLINE
#include <KelvoBaseLib/internal/ListVoidPtrInline.h>
#endif

#endif  // KELVOBASELIB_LISTVOIDPTR_H_
