// The library's one static initialiser: the load-time registration of the
// streaming copy. Nothing else of the library runs at load, and nothing is
// undone at unload.

#include <KelvoBaseLib/Memory.h>

#include "memory/MemoryInternal.h"
#include "memory/MemorySSE.h"
#include "platform/Platform.h"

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

namespace {

// Constructed by the C runtime while the library loads (from the DLL's
// start-up on Windows), on the loading thread, before any caller can reach
// the slots; so the registration needs no lock.
struct LoadTimeRegistration {
  LoadTimeRegistration() {
    RegisterAtStartUp(platform::ProcessorHasSse2(), &MeasureCopy);
  }
};

const LoadTimeRegistration gLoadTimeRegistration;

}  // namespace
}  // namespace memory_internal
}  // namespace KelvoBaseLib
