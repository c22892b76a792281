// SPDX-License-Identifier: Apache-2.0
// MemoryRoutines.h: the tool's view of the library's memory routines, read
// through the public interface (Memory::GetCopyRoutine and
// Memory::GetMaskAndCompareRoutine).

#ifndef KELVO_TOOLS_KELVO_MEMORYROUTINES_H_
#define KELVO_TOOLS_KELVO_MEMORYROUTINES_H_

#include <KelvoBaseLib/Memory.h>

#include <cstdint>

namespace kelvo {

// The routine's name in the library's list ("DefaultCopy",
// "MemorySSE::Copy0", ...), or "another routine".
const char* CopyRoutineName(KelvoBaseLib::Memory::CopyRoutine routine);
const char* MaskAndCompareRoutineName(
    KelvoBaseLib::Memory::MaskAndCompareRoutine routine);

// The time that the routine now in Memory::Copy measured when it was
// registered or first measured, in ticks; 0 when no copy registration has run
// (the load-time one runs where a routine offered at load is available).
std::uint32_t CopyBestTime();

}  // namespace kelvo

#endif  // KELVO_TOOLS_KELVO_MEMORYROUTINES_H_
