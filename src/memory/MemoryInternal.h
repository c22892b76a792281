// SPDX-License-Identifier: Apache-2.0
// MemoryInternal.h: what the memory routines keep out of the public header.
// The default routines, the measuring procedures, the best times and the
// registration decision with the measurement passed in, so that tests can
// script the times (and the processor's answers for the start-up registration)
// instead of reading the clock.
//
// Thread safety: as for the slots (Memory.h). The best times are plain
// variables, read and written by registrations only.

#ifndef KELVOBASELIB_SRC_MEMORY_MEMORYINTERNAL_H_
#define KELVOBASELIB_SRC_MEMORY_MEMORYINTERNAL_H_

#include <KelvoBaseLib/Memory.h>

#include <cstddef>
#include <cstdint>

#include "memory/RoutineTable.h"

namespace KelvoBaseLib {
namespace memory_internal {

using Memory::CopyRoutine;
using Memory::MaskAndCompareRoutine;

// One call of memcpy, through RuntimeMemcpy; returns destination.
void* DefaultCopy(void* destination, const void* source, std::uint32_t count);

// The C runtime's memcpy, which DefaultCopy calls. A variable, so that the
// call jumps straight into the runtime rather than through the PLT; nothing
// stores into it.
using MemcpyFunction = void* (*)(void* destination, const void* source,
                                 std::size_t count);
extern MemcpyFunction RuntimeMemcpy;

// Compares in words of the target's width (64 or 32 bits), then a 32-bit
// unit and a 16-bit unit for what is left; the last byte of an odd count is
// left out, so the result is that of 32-bit units followed by one 16-bit unit
// for 2 or 3 remaining bytes. Reads every unit whatever it
// found before (no early exit), so its time does not depend on the data.
// Built to use general-purpose registers only: it holds the no-FPU slot.
bool DefaultMaskAndCompare(const void* first, const void* second,
                           const void* third, std::uint32_t count);

// What a measurement returns when it cannot obtain its storage.
constexpr std::uint32_t kMeasurementFailed = 0xFFFFFFFFu;

// The shortest of three timed passes, in ticks of
// platform_internal::MonotonicTicks() reduced to 32 bits: three copies of 8128
// bytes inside one 54780-byte buffer, or six calls over 18 blocks of 48 bytes.
std::uint32_t MeasureCopy(CopyRoutine routine);
std::uint32_t MeasureMaskAndCompare(MaskAndCompareRoutine routine);

// The clock the measurements read: platform_internal::MonotonicTicks, unless a
// test puts a scripted clock here.
using TickSource = std::uint64_t (*)();
extern TickSource MeasurementTicks;

using CopyMeasure = std::uint32_t (*)(CopyRoutine routine);
using MaskAndCompareMeasure = std::uint32_t (*)(MaskAndCompareRoutine routine);

// Best time per slot; 0 means not measured yet.
extern std::uint32_t BestCopyTime;
extern std::uint32_t BestCopyNoFpuTime;
extern std::uint32_t BestMaskAndCompareTime;
extern std::uint32_t BestMaskAndCompareNoFpuTime;

// Memory::RegisterCopy and Memory::RegisterMaskAndCompare with the
// measuring procedure given: the public functions pass MeasureCopy and
// MeasureMaskAndCompare.
void RegisterCopyMeasuredBy(CopyRoutine routine, bool usesFpu,
                            CopyMeasure measure);
void RegisterMaskAndCompareMeasuredBy(MaskAndCompareRoutine routine,
                                      bool usesFpu,
                                      MaskAndCompareMeasure measure);

// The load-time registration: offers every row of the copy table that is
// offered at load (RoutineTable.h) and for which `available` is true; with
// none, measures nothing and leaves every slot and best time as it is. The
// library's static initialiser passes RowAvailable (the row's own answer for
// this processor) and MeasureCopy.
using CopyRowCheck = bool (*)(const CopyRow& row);
bool RowAvailable(const CopyRow& row);
void RegisterAtStartUp(CopyRowCheck available, CopyMeasure measure);

// Memory::InstallFastest's measurements: each of `count` routines timed at
// blocks of `blockSize` bytes as a stream uses them, the shortest of several
// interleaved passes, into `times` (kMeasurementFailed for a mask-and-compare
// that found equal regions unequal). False, with nothing timed, when the
// storage cannot be obtained.
using CopyBlockMeasure = bool (*)(std::uint32_t blockSize,
                                  const CopyRoutine* routines,
                                  std::uint32_t* times, std::size_t count);
using MaskAndCompareBlockMeasure =
    bool (*)(std::uint32_t blockSize, const MaskAndCompareRoutine* routines,
             std::uint32_t* times, std::size_t count);
bool MeasureCopiesAt(std::uint32_t blockSize, const CopyRoutine* routines,
                     std::uint32_t* times, std::size_t count);
bool MeasureMaskAndComparesAt(std::uint32_t blockSize,
                              const MaskAndCompareRoutine* routines,
                              std::uint32_t* times, std::size_t count);

// Memory::InstallFastest with the measurements passed in: the public
// function passes MeasureCopiesAt and MeasureMaskAndComparesAt. Measures
// the rows of each table that this processor runs, in table order, and
// stores the fastest (the first on a tie) into the general slot and the
// fastest with usesFpu false into the no-FPU slot; an operation whose
// measurement fails, or whose no-FPU slot has no candidate, keeps its slots.
void InstallFastestMeasuredBy(std::uint32_t blockSize, CopyBlockMeasure copies,
                              MaskAndCompareBlockMeasure maskAndCompares);

// For tests: every slot back to its default, every best time back to 0.
void ResetForTesting();

}  // namespace memory_internal
}  // namespace KelvoBaseLib

#endif  // KELVOBASELIB_SRC_MEMORY_MEMORYINTERNAL_H_
