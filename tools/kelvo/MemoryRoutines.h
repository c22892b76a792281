// SPDX-License-Identifier: Apache-2.0
// MemoryRoutines.h: the tool's view of the library's memory routines, read
// from the library's routine tables (src/memory/RoutineTable.h).

#ifndef KELVO_TOOLS_KELVO_MEMORYROUTINES_H_
#define KELVO_TOOLS_KELVO_MEMORYROUTINES_H_

#include <KelvoBaseLib/Memory.h>

#include <cstdint>

namespace kelvo {

// The routine's name in the library's table ("DefaultCopy",
// "MemorySSE::Copy0", ...), or "another routine".
const char* CopyRoutineName(KelvoBaseLib::Memory::CopyRoutine routine);
const char* MaskAndCompareRoutineName(
    KelvoBaseLib::Memory::MaskAndCompareRoutine routine);

// The time that the routine now in Memory::Copy measured when it was
// registered or first measured, in ticks; 0 when no copy registration has run
// (the load-time one runs where a routine offered at load is available).
std::uint32_t CopyBestTime();

// Registers, once per process, every routine that the library builds for
// callers and this processor runs (the SIMD mask-and-compare candidates), as
// a program would at its start. The commands that use the slots call it
// first. Returns how many it registered (0 on a second call).
int RegisterCallerRoutines();

// Where the registration's 48-byte measurement cannot tell the routines
// apart (on a counter of 10 ns it rarely can), picks the mask-and-compare
// for blocks of `count` bytes by timing them there: the routine in
// Memory::MaskAndCompare and every routine of the library's table that this
// processor runs, each over the same three regions, the fastest of several
// passes. Stores the fastest into Memory::MaskAndCompare (a caller's direct
// store: the best times stay as they are) and returns its name. Call it
// before other threads use the slots.
const char* ChooseMaskAndCompareFor(std::uint32_t count);

}  // namespace kelvo

#endif  // KELVO_TOOLS_KELVO_MEMORYROUTINES_H_
