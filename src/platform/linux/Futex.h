// SPDX-License-Identifier: Apache-2.0
// Futex.h: waiting on and waking a 32-bit word (Linux futexes).

#ifndef KELVOBASELIB_SRC_PLATFORM_LINUX_FUTEX_H_
#define KELVOBASELIB_SRC_PLATFORM_LINUX_FUTEX_H_

#include <linux/futex.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>

namespace KelvoBaseLib {
namespace platform_internal {

static_assert(sizeof(std::atomic<std::uint32_t>) == sizeof(std::uint32_t),
              "a futex word is a plain 32-bit word");

// The futex call that reads this build's struct timespec. A 32-bit build
// with a 64-bit time_t (-D_TIME_BITS=64) needs futex_time64: the plain call
// would read the deadline as two 32-bit fields. Elsewhere time_t is as wide
// as a long and the plain call is the one there is.
#if defined(SYS_futex_time64)
constexpr long kFutexCall =
    sizeof(time_t) == sizeof(long) ? SYS_futex : SYS_futex_time64;
#else
static_assert(sizeof(time_t) == sizeof(long),
              "a 64-bit time_t on a 32-bit build needs futex_time64");
constexpr long kFutexCall = SYS_futex;
#endif

// Sleeps while *word == expected, until woken, interrupted or (with a
// deadline) until the monotonic clock reaches *deadline. Returns at any of
// these; callers re-check their condition.
inline void FutexWait(std::atomic<std::uint32_t>* word, std::uint32_t expected,
                      const struct timespec* deadline = nullptr) {
  // FUTEX_WAIT_BITSET takes an absolute CLOCK_MONOTONIC deadline, so a
  // spurious wake-up never extends the wait and wall-clock changes do not
  // touch it.
  syscall(kFutexCall, reinterpret_cast<std::uint32_t*>(word),
          FUTEX_WAIT_BITSET | FUTEX_PRIVATE_FLAG, expected, deadline, nullptr,
          FUTEX_BITSET_MATCH_ANY);
}

inline void FutexWake(std::atomic<std::uint32_t>* word, int count) {
  syscall(kFutexCall, reinterpret_cast<std::uint32_t*>(word),
          FUTEX_WAKE | FUTEX_PRIVATE_FLAG, count, nullptr, nullptr, 0);
}

}  // namespace platform_internal
}  // namespace KelvoBaseLib

#endif  // KELVOBASELIB_SRC_PLATFORM_LINUX_FUTEX_H_
