// SPDX-License-Identifier: Apache-2.0
#include "platform/Platform.h"
#include "platform/win32/Win32.h"

namespace KelvoBaseLib {
namespace platform_internal {

std::uint32_t CurrentThreadId() {
  return static_cast<std::uint32_t>(GetCurrentThreadId());
}

}  // namespace platform_internal
}  // namespace KelvoBaseLib
