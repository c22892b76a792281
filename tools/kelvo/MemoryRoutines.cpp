// SPDX-License-Identifier: Apache-2.0
#include "MemoryRoutines.h"

#include "memory/MemoryInternal.h"
#include "memory/MemorySSE.h"
#include "platform/Config.h"
#include "platform/Platform.h"

namespace kelvo {

namespace internal = KelvoBaseLib::memory_internal;

const char* CopyRoutineName(KelvoBaseLib::Memory::CopyRoutine routine) {
  if (routine == &internal::DefaultCopy) return "DefaultCopy";
#if KELVOBASELIB_HAVE_SSE2
  if (routine == &KelvoBaseLib::MemorySSE::Copy0) return "MemorySSE::Copy0";
#endif
  return "another routine";
}

const char* MaskAndCompareRoutineName(
    KelvoBaseLib::Memory::MaskAndCompareRoutine routine) {
  if (routine == &internal::DefaultMaskAndCompare)
    return "DefaultMaskAndCompare";
  return "another routine";
}

std::uint32_t CopyBestTime() { return internal::BestCopyTime; }

KelvoBaseLib::Memory::CopyRoutine StreamingCopy() {
#if KELVOBASELIB_HAVE_SSE2
  if (KelvoBaseLib::platform_internal::ProcessorHasSse2())
    return &KelvoBaseLib::MemorySSE::Copy0;
#endif
  return nullptr;
}

}  // namespace kelvo
