// The load-time registration of the streaming copy. The library's one
// static initialiser (beside the slots, in Memory.cpp) runs it.

#include <KelvoBaseLib/Memory.h>

#include "memory/MemoryInternal.h"
#include "memory/MemorySSE.h"

namespace KelvoBaseLib {
namespace memory_internal {

void RegisterAtStartUp(bool processorHasSse2, CopyMeasure measure) {
#if KELVOBASELIB_HAS_MEMORY_SSE
  // What Memory::RegisterCopy(&MemorySSE::Copy0, true, "MemorySSE::Copy0")
  // does, with the measurement passed in. Registered as using SIMD
  // registers: it may enter Memory::Copy, never Memory::CopyNoFpu.
  if (processorHasSse2) {
    RegisterCopyMeasuredBy(&MemorySSE::Copy0, /*usesFpu=*/true, measure);
  }
#else
  (void)processorHasSse2;
  (void)measure;
#endif
}

}  // namespace memory_internal
}  // namespace KelvoBaseLib
