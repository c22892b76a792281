// ListVoidPtrInline.h: ListVoidPtr's queue operations, written once. Not part
// of the interface: ListVoidPtr.h includes this file so that callers inline
// them, and src/list/ListVoidPtr.cpp includes it to emit the exported
// definitions (see KELVOBASELIB_CALLER_INLINE in Export.h).
//
// Each operation is its few instructions on the path that does not grow:
// one test, the slot, the store or load, the count. A push that finds the
// list full leaves the inline path at once; GrowAndPush grows and finishes
// that push itself.

#ifndef KELVOBASELIB_INTERNAL_LISTVOIDPTRINLINE_H_
#define KELVOBASELIB_INTERNAL_LISTVOIDPTRINLINE_H_

#include <KelvoBaseLib/Export.h>
#include <KelvoBaseLib/ListVoidPtr.h>
#include <KelvoBaseLib/Result.h>

#include <cstddef>

#if defined(__clang__)
#pragma clang diagnostic push
// Externally available (never emitted) is what is meant here.
#pragma clang diagnostic ignored "-Wgnu-inline-cpp-without-extern"
#endif

namespace KelvoBaseLib {

// count_ < capacity_ on the fast path, so the slot of position count_ is
// head_ + count_ or that minus capacity_. The sum cannot overflow: size_t
// has 64 bits where the capacity may reach 2^32 - 16, and on 32-bit targets
// the capacity stays below 2^30 (the byte size of the storage must fit).
KELVOBASELIB_CALLER_INLINE Result ListVoidPtr::PushBack(void* item) {
  if (__builtin_expect(count_ >= capacity_, 0)) {
    return GrowAndPush(item, false);
  }
  std::size_t slot = static_cast<std::size_t>(head_) + count_;
  if (slot >= capacity_) slot -= capacity_;
  storage_[slot] = item;
  ++count_;
  return Result(Result::OK);
}

KELVOBASELIB_CALLER_INLINE Result ListVoidPtr::PushFront(void* item) {
  if (__builtin_expect(count_ >= capacity_, 0)) {
    return GrowAndPush(item, true);
  }
  head_ = (head_ == 0 ? capacity_ : head_) - 1;
  storage_[head_] = item;
  ++count_;
  return Result(Result::OK);
}

// The wrap is a branch, not a select: predicted, it keeps the head's update
// one addition long, and it is taken once per lap of the ring.
KELVOBASELIB_CALLER_INLINE void* ListVoidPtr::PopFront() {
  if (__builtin_expect(count_ == 0, 0)) return nullptr;
  void* const item = storage_[head_];
  if (__builtin_expect(++head_ == capacity_, 0)) head_ = 0;
  --count_;
  return item;
}

}  // namespace KelvoBaseLib

#if defined(__clang__)
#pragma clang diagnostic pop
#endif

#endif  // KELVOBASELIB_INTERNAL_LISTVOIDPTRINLINE_H_
