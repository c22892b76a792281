// SPDX-License-Identifier: Apache-2.0
// ListVoidPtrInline.h: ListVoidPtr's queue operations, written once. Not part
// of the interface: ListVoidPtr.h includes this file so that callers inline
// them, and src/list/ListVoidPtr.cpp includes it to emit the exported
// definitions (see KELVOBASELIB_CALLER_INLINE in Export.h).
//
// Each operation is its few instructions on the path that does not grow:
// one test, the slot, the store or load, the count. A push that finds the
// list full calls GrowAndPush, which grows and finishes that push itself.

#ifndef KELVOBASELIB_INTERNAL_LISTVOIDPTRINLINE_H_
#define KELVOBASELIB_INTERNAL_LISTVOIDPTRINLINE_H_

#include <KelvoBaseLib/Export.h>
#include <KelvoBaseLib/ListVoidPtr.h>
#include <KelvoBaseLib/Result.h>

#include <cstddef>

KELVOBASELIB_CALLER_INLINE_BEGIN

// Branch hints. The wrap of the head must stay a branch: as a select it
// puts a compare and a conditional move on the chain from one pop's head to
// the next, which costs a fifth of a queue loop's speed. GCC makes a select
// of a plain hint and keeps the branch for a probability; Clang keeps the
// branch for a plain hint and lays a probability out badly. The pushes'
// test for room takes the plain hint on both: with the probability GCC -O3
// laid the path that does not grow out of the loop, and a caller that tests
// the returned Result ran at two thirds of std::deque. What keeps that path
// in the loop is GrowAndPush's cold attribute (ListVoidPtr.h): the call and
// the Result it returns go to the caller's cold part.
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ >= 9
#define KELVOBASELIB_LIST_RARELY(condition) \
  __builtin_expect_with_probability((condition), 0, 0.001)
#else
#define KELVOBASELIB_LIST_RARELY(condition) __builtin_expect((condition), 0)
#endif

namespace KelvoBaseLib {

// The pushes work on copies of the fields and store them once at the end.
// A full list goes to GrowAndPush, which grows and finishes the push; the
// fields are read back after it, so both paths end in the same stores. A
// caller that pops next then reads the count and head from what this push
// stored, in registers, instead of from memory after a merge.
//
// Below the capacity, the slot of position count is head + count or that
// minus the capacity. The sum cannot overflow: size_t has 64 bits where the
// capacity may reach 2^32 - 16, and on 32-bit targets the capacity stays
// below 2^30 (the byte size of the storage must fit).
KELVOBASELIB_CALLER_INLINE Result ListVoidPtr::PushBack(void* item) noexcept {
  std::uint32_t count = count_;
  std::uint32_t head = head_;
  unsigned long code = Result::OK;
  if (__builtin_expect(count < capacity_, 1)) {
    std::size_t slot = static_cast<std::size_t>(head) + count;
    if (slot >= capacity_) slot -= capacity_;
    storage_[slot] = item;
    ++count;
  } else {
    {
      const Result pushed = GrowAndPush(item, false);
      code = pushed.GetCode();
    }
    count = count_;
    head = head_;
  }
  head_ = head;
  count_ = count;
  return Result(code);
}

KELVOBASELIB_CALLER_INLINE Result ListVoidPtr::PushFront(void* item) noexcept {
  std::uint32_t count = count_;
  std::uint32_t head = head_;
  unsigned long code = Result::OK;
  if (__builtin_expect(count < capacity_, 1)) {
    head = (head == 0 ? capacity_ : head) - 1;
    storage_[head] = item;
    ++count;
  } else {
    {
      const Result pushed = GrowAndPush(item, true);
      code = pushed.GetCode();
    }
    count = count_;
    head = head_;
  }
  head_ = head;
  count_ = count;
  return Result(code);
}

KELVOBASELIB_CALLER_INLINE void* ListVoidPtr::PopFront() noexcept {
  if (KELVOBASELIB_LIST_RARELY(count_ == 0)) return nullptr;
  void* const item = storage_[head_];
  if (KELVOBASELIB_LIST_RARELY(++head_ == capacity_)) head_ = 0;
  --count_;
  return item;
}

}  // namespace KelvoBaseLib

#undef KELVOBASELIB_LIST_RARELY

KELVOBASELIB_CALLER_INLINE_END

#endif  // KELVOBASELIB_INTERNAL_LISTVOIDPTRINLINE_H_
