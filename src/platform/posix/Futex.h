// Futex.h: waiting on and waking a 32-bit word (Linux futexes).

#ifndef KELVOBASELIB_SRC_PLATFORM_POSIX_FUTEX_H_
#define KELVOBASELIB_SRC_PLATFORM_POSIX_FUTEX_H_

#include <linux/futex.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>

namespace KelvoBaseLib {
namespace platform {

static_assert(sizeof(std::atomic<std::uint32_t>) == sizeof(std::uint32_t),
              "a futex word is a plain 32-bit word");

// Sleeps while *word == expected, until woken, interrupted or (with a
// deadline) until the monotonic clock reaches *deadline. Returns at any of
// these; callers re-check their condition.
inline void FutexWait(std::atomic<std::uint32_t>* word, std::uint32_t expected,
                      const struct timespec* deadline = nullptr) {
  // FUTEX_WAIT_BITSET takes an absolute CLOCK_MONOTONIC deadline, so a
  // spurious wake-up never extends the wait and wall-clock changes do not
  // touch it.
  syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(word),
          FUTEX_WAIT_BITSET | FUTEX_PRIVATE_FLAG, expected, deadline, nullptr,
          FUTEX_BITSET_MATCH_ANY);
}

inline void FutexWake(std::atomic<std::uint32_t>* word, int count) {
  syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(word),
          FUTEX_WAKE | FUTEX_PRIVATE_FLAG, count, nullptr, nullptr, 0);
}

}  // namespace platform
}  // namespace KelvoBaseLib

#endif  // KELVOBASELIB_SRC_PLATFORM_POSIX_FUTEX_H_
