// SPDX-License-Identifier: Apache-2.0
// AtomicCounter.h: the library's atomic counters, spelled once. Not part of
// the interface: the public headers include it for their inline members,
// and a library source that counts includes it directly
// (MessageDstList.cpp). The compiler's builtins serve every target, so the
// counters are no service of the platform layer.
//
// Orderings:
//   - AtomicIncrement and AtomicDecrement add or subtract one, return the
//     new value and are full barriers (sequentially consistent read-modify-
//     write, as InterlockedIncrement and InterlockedDecrement are). What the
//     library relies on is weaker: a decrement that gives back a reference
//     orders the holder's earlier accesses to the object before it
//     (release), and the decrement that reaches zero orders the last
//     release's accesses, deletion included, after every earlier decrement
//     (acquire). The full barrier also keeps the counts of a weakly ordered
//     processor (ARM64) in the order in which the Win32 build has them.
//   - AtomicRead is a relaxed load: atomic, so never torn and never a data
//     race, but it orders nothing. Callers that act on what it returns get
//     their ordering elsewhere (the hand-over of an object between threads,
//     or the counter operation that follows).
//
// The __atomic builtins are those of GCC and Clang, mingw-w64 included.

#ifndef KELVOBASELIB_INTERNAL_ATOMICCOUNTER_H_
#define KELVOBASELIB_INTERNAL_ATOMICCOUNTER_H_

#include <cstdint>

namespace KelvoBaseLib {
namespace shared_internal {

inline std::int32_t AtomicIncrement(std::int32_t volatile* value) {
  return __atomic_add_fetch(value, 1, __ATOMIC_SEQ_CST);
}

inline std::int32_t AtomicDecrement(std::int32_t volatile* value) {
  return __atomic_sub_fetch(value, 1, __ATOMIC_SEQ_CST);
}

inline std::int32_t AtomicRead(const std::int32_t volatile* value) {
  return __atomic_load_n(value, __ATOMIC_RELAXED);
}

}  // namespace shared_internal
}  // namespace KelvoBaseLib

#endif  // KELVOBASELIB_INTERNAL_ATOMICCOUNTER_H_
