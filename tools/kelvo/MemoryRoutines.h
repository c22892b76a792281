// SPDX-License-Identifier: Apache-2.0
// MemoryRoutines.h: names for the routines that the memory slots hold, found
// by comparing a slot with the library's internal routines.

#ifndef KELVO_TOOLS_KELVO_MEMORYROUTINES_H_
#define KELVO_TOOLS_KELVO_MEMORYROUTINES_H_

#include <KelvoBaseLib/Memory.h>

#include <cstdint>

namespace kelvo {

// "DefaultCopy", "MemorySSE::Copy0", or "another routine".
const char* CopyRoutineName(KelvoBaseLib::Memory::CopyRoutine routine);
// "DefaultMaskAndCompare", or "another routine".
const char* MaskAndCompareRoutineName(
    KelvoBaseLib::Memory::MaskAndCompareRoutine routine);

// The time that the routine now in Memory::Copy measured when it was
// registered or first measured, in ticks; 0 when no copy registration has run
// (the load-time one runs on x86 processors with SSE2).
std::uint32_t CopyBestTime();

// The streaming copy, when this build has one and the processor runs it;
// null otherwise.
KelvoBaseLib::Memory::CopyRoutine StreamingCopy();

}  // namespace kelvo

#endif  // KELVO_TOOLS_KELVO_MEMORYROUTINES_H_
