#include "platform/Platform.h"
#include "platform/win32/Win32.h"

namespace KelvoBaseLib {
namespace platform {

// PF_XMMI64_INSTRUCTIONS_AVAILABLE (10): the processor has SSE2 and the
// system saves its registers.
bool ProcessorHasSse2() {
  return IsProcessorFeaturePresent(PF_XMMI64_INSTRUCTIONS_AVAILABLE) != FALSE;
}

}  // namespace platform
}  // namespace KelvoBaseLib
