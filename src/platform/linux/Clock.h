// SPDX-License-Identifier: Apache-2.0
// Clock.h: the monotonic clock of the Linux backend as the waits use it:
// now, a deadline a number of milliseconds away, and the time between two
// readings. Deadlines are absolute CLOCK_MONOTONIC times, as the futex
// calls take them, so that a wait woken early sleeps again until the same
// moment.

#ifndef KELVOBASELIB_SRC_PLATFORM_LINUX_CLOCK_H_
#define KELVOBASELIB_SRC_PLATFORM_LINUX_CLOCK_H_

#include <time.h>

#include <cstdint>
#include <limits>

namespace KelvoBaseLib {
namespace platform_internal {

inline struct timespec MonotonicNow() {
  struct timespec now = timespec();
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now;
}

// `timeoutMs` after now, with no overflow: 0xFFFFFFFE ms is under 50 days.
inline struct timespec DeadlineAfter(std::uint32_t timeoutMs) {
  const struct timespec now = MonotonicNow();
  std::int64_t seconds =
      static_cast<std::int64_t>(now.tv_sec) + timeoutMs / 1000;
  long nanoseconds =
      now.tv_nsec + static_cast<long>(timeoutMs % 1000) * 1000000L;
  if (nanoseconds >= 1000000000L) {
    nanoseconds -= 1000000000L;
    ++seconds;
  }
  // A 32-bit time_t runs out only after 68 years of uptime; its end is then
  // the nearest deadline there is.
  const std::int64_t latest = std::numeric_limits<time_t>::max();
  // Value-initialised, so that the padding beside a 32-bit tv_nsec in a
  // 64-bit-time build is zero when the kernel reads the structure.
  struct timespec deadline = timespec();
  deadline.tv_sec = static_cast<time_t>(seconds < latest ? seconds : latest);
  deadline.tv_nsec = nanoseconds;
  return deadline;
}

// Nanoseconds from `from` to `to`.
inline std::int64_t Between(const struct timespec& from,
                            const struct timespec& to) {
  return (static_cast<std::int64_t>(to.tv_sec) - from.tv_sec) * 1000000000 +
         (to.tv_nsec - from.tv_nsec);
}

}  // namespace platform_internal
}  // namespace KelvoBaseLib

#endif  // KELVOBASELIB_SRC_PLATFORM_LINUX_CLOCK_H_
