// SPDX-License-Identifier: Apache-2.0
// The rows of the routine tables. Constant-initialised (function addresses
// and literals only), so reading them needs no code of the library to have
// run.

#include "memory/RoutineTable.h"

#include <cstdint>

#include "memory/MaskAndCompareSimd.h"
#include "memory/MemoryInternal.h"
#include "memory/MemorySSE.h"
#include "platform/Config.h"
#include "platform/Platform.h"

namespace KelvoBaseLib {
namespace memory_internal {

namespace {

using platform_internal::ProcessorFeature;

// Fills the `available` field of both default rows, so code that reads a row can call the pointer
// without testing it for null.
bool Always() { return true; }

// Turns a feature into a function of its own without parameters, whose address fits `available`
// and is a constant, as the constexpr tables need.
template <ProcessorFeature kFeature>
bool ProcessorHas() {
  return platform_internal::ProcessorHas(kFeature);
}

// A row's position is the index GetCopyRoutine takes, so a row inserted before others shifts their
// indices.
constexpr CopyRow kCopyRows[] = {
    // memcpy may use SIMD registers (Memory.h says what that means for
    // CopyNoFpu, which starts with it all the same).
    {"DefaultCopy", &DefaultCopy, &Always, true, Offer::kDefault},
#if KELVOBASELIB_HAVE_SSE2
    {"MemorySSE::Copy0", &MemorySSE::Copy0,
     &ProcessorHas<ProcessorFeature::kSse2>, true, Offer::kAtLoad},
#endif
};

// The built instruction sets decide the indices: with all three, the AVX-512 row is at index 3;
// with SSE2 and AVX-512 alone it would be at 2.
constexpr MaskAndCompareRow kMaskAndCompareRows[] = {
    {"DefaultMaskAndCompare", &DefaultMaskAndCompare, &Always, false,
     Offer::kDefault},
#if KELVOBASELIB_HAVE_SSE2
    {"MaskAndCompareSse2", &MaskAndCompareSse2,
     &ProcessorHas<ProcessorFeature::kSse2>, true, Offer::kToCallers},
#endif
#if KELVOBASELIB_HAVE_AVX2
    {"MaskAndCompareAvx2", &MaskAndCompareAvx2,
     &ProcessorHas<ProcessorFeature::kAvx2>, true, Offer::kToCallers},
#endif
#if KELVOBASELIB_HAVE_AVX512
    {"MaskAndCompareAvx512", &MaskAndCompareAvx512,
     &ProcessorHas<ProcessorFeature::kAvx512>, true, Offer::kToCallers},
#endif
};

// A ninth row in either table stops the build here, before it could outgrow an array sized by
// kMostRoutines.
static_assert(sizeof kCopyRows / sizeof kCopyRows[0] <= kMostRoutines &&
                  sizeof kMaskAndCompareRows / sizeof kMaskAndCompareRows[0] <=
                      kMostRoutines,
              "kMostRoutines holds every row");

// Taking the array by reference lets the compiler deduce kCount, so the count follows the rows
// built. The result points into the array and copies no row.
template <typename Routine, std::size_t kCount>
RoutineTable<Routine> Table(const RoutineRow<Routine> (&rows)[kCount]) {
  return {rows, kCount};
}

template <typename Routine>
const RoutineRow<Routine>* Find(RoutineTable<Routine> table, Routine routine) {
  // Compares function addresses in table order.
  for (const RoutineRow<Routine>& row : table) {
    if (row.routine == routine) return &row;
  }
  return nullptr;
}

}  // namespace

RoutineTable<Memory::CopyRoutine> CopyRoutines() { return Table(kCopyRows); }

RoutineTable<Memory::MaskAndCompareRoutine> MaskAndCompareRoutines() {
  return Table(kMaskAndCompareRows);
}

const CopyRow* FindRow(Memory::CopyRoutine routine) {
  return Find(CopyRoutines(), routine);
}

const MaskAndCompareRow* FindRow(Memory::MaskAndCompareRoutine routine) {
  return Find(MaskAndCompareRoutines(), routine);
}

}  // namespace memory_internal

// The public view of the tables.
namespace Memory {

namespace {

template <typename Info, typename Routine>
Info Describe(memory_internal::RoutineTable<Routine> table,
              std::uint32_t index) {
  // Refuses index == count too, since first[count] is one past the last row. The caller recognises
  // the end by the null name and routine.
  if (index >= table.count) return Info{nullptr, nullptr, false, false};
  const memory_internal::RoutineRow<Routine>& row = table.first[index];
  // The processor check runs on each call; the row holds only the function that answers it.
  return Info{row.name, row.routine, row.usesFpu, row.available()};
}

}  // namespace

std::uint32_t CopyRoutineCount() {
  // The cast loses nothing: the assertion above keeps the count at 8 or less.
  return static_cast<std::uint32_t>(memory_internal::CopyRoutines().count);
}

CopyRoutineInfo GetCopyRoutine(std::uint32_t index) {
  return Describe<CopyRoutineInfo>(memory_internal::CopyRoutines(), index);
}

std::uint32_t MaskAndCompareRoutineCount() {
  return static_cast<std::uint32_t>(
      memory_internal::MaskAndCompareRoutines().count);
}

MaskAndCompareRoutineInfo GetMaskAndCompareRoutine(std::uint32_t index) {
  return Describe<MaskAndCompareRoutineInfo>(
      memory_internal::MaskAndCompareRoutines(), index);
}

}  // namespace Memory
}  // namespace KelvoBaseLib
