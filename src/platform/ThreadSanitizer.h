// SPDX-License-Identifier: Apache-2.0
// ThreadSanitizer.h: telling ThreadSanitizer what the library orders.
//
// The library is not instrumented: TSan sees none of its atomic operations
// and futex calls, so a program built with -fsanitize=thread would see the
// data that a Gate guards, or that an Event hands from Set to its waiter,
// as raced on. These calls tell it: a release on an address before a
// thread lets go (a lock's last leave, a Set, a Release, a reference given
// back), an acquire on the same address once another thread has what that
// thread let go (a lock taken, a wait that succeeded, a last reference
// gone). An acquire makes everything before every earlier release on that
// address happen before what follows it.
//
// Where no TSan runtime is in the process each call is a test of a null
// pointer (KELVOBASELIB_HAVE_TSAN_ANNOTATIONS in Config.h). Where one is,
// an instrumented library sees the same ordering twice, which changes
// nothing.
//
// A release is made before the operation that lets go, never after it: the
// thread that acquires may free the object as soon as its wait returns.

#ifndef KELVOBASELIB_SRC_PLATFORM_THREADSANITIZER_H_
#define KELVOBASELIB_SRC_PLATFORM_THREADSANITIZER_H_

#include "platform/Config.h"

#if KELVOBASELIB_HAVE_TSAN_ANNOTATIONS
// The runtime's own declarations (sanitizer/tsan_interface.h), weak.
// NOLINTBEGIN(bugprone-reserved-identifier,readability-identifier-naming)
extern "C" {
void __tsan_acquire(void* addr) __attribute__((weak));
void __tsan_release(void* addr) __attribute__((weak));
}
// NOLINTEND(bugprone-reserved-identifier,readability-identifier-naming)
#endif

namespace KelvoBaseLib {
namespace platform_internal {

// True when a TSan runtime is in the process (it defines both functions).
// A caller that must keep its fast path free of calls tests this and
// annotates out of line.
inline bool TsanInProcess() {
#if KELVOBASELIB_HAVE_TSAN_ANNOTATIONS
  return &__tsan_release != nullptr;
#else
  return false;
#endif
}

// TsanRelease and TsanAcquire below, for a caller that knows TsanInProcess()
// to be true (from a kept thread id, say): no test of their own.
inline void TsanReleaseInProcess(const void* address) {
#if KELVOBASELIB_HAVE_TSAN_ANNOTATIONS
  __tsan_release(const_cast<void*>(address));
#else
  (void)address;
#endif
}

inline void TsanAcquireInProcess(const void* address) {
#if KELVOBASELIB_HAVE_TSAN_ANNOTATIONS
  __tsan_acquire(const_cast<void*>(address));
#else
  (void)address;
#endif
}

// What the calling thread did so far happens before whatever follows a
// later TsanAcquire of `address` on any thread.
inline void TsanRelease(const void* address) {
  if (TsanInProcess()) TsanReleaseInProcess(address);
}

// Everything before the earlier TsanRelease calls on `address` happens
// before what the calling thread does next.
inline void TsanAcquire(const void* address) {
  if (TsanInProcess()) TsanAcquireInProcess(address);
}

}  // namespace platform_internal
}  // namespace KelvoBaseLib

#endif  // KELVOBASELIB_SRC_PLATFORM_THREADSANITIZER_H_
