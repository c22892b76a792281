// SPDX-License-Identifier: Apache-2.0
#include "platform/linux/Clock.h"
#include "platform/Platform.h"

namespace KelvoBaseLib {
namespace platform_internal {

// CLOCK_MONOTONIC in nanoseconds: it only increases and its rate does not
// change while the process runs (it is not stepped by wall-clock changes).
std::uint64_t MonotonicTicks() {
  const struct timespec now = MonotonicNow();
  return static_cast<std::uint64_t>(now.tv_sec) * 1000000000u +
         static_cast<std::uint64_t>(now.tv_nsec);
}

}  // namespace platform_internal
}  // namespace KelvoBaseLib
