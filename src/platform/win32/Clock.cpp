// SPDX-License-Identifier: Apache-2.0
#include "platform/Platform.h"
#include "platform/win32/Win32.h"

namespace KelvoBaseLib {
namespace platform_internal {

// The performance counter: monotonic, at a rate fixed at boot.
std::uint64_t MonotonicTicks() {
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  return static_cast<std::uint64_t>(now.QuadPart);
}

}  // namespace platform_internal
}  // namespace KelvoBaseLib
