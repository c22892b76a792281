// SPDX-License-Identifier: Apache-2.0
#include "platform/Config.h"
#include "platform/Platform.h"
#include "platform/win32/Win32.h"

namespace KelvoBaseLib {
namespace platform_internal {

// PF_XMMI64_INSTRUCTIONS_AVAILABLE (10): the processor has SSE2 and the
// system saves its registers.
bool ProcessorHasSse2() {
#if KELVOBASELIB_HAVE_SSE2
  return IsProcessorFeaturePresent(PF_XMMI64_INSTRUCTIONS_AVAILABLE) != FALSE;
#else
  return false;  // no streaming copy is built to use it
#endif
}

}  // namespace platform_internal
}  // namespace KelvoBaseLib
