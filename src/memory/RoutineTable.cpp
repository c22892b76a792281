// SPDX-License-Identifier: Apache-2.0
// The rows of the routine tables. Constant-initialised (function addresses
// and literals only), so reading them needs no code of the library to have
// run.

#include "memory/RoutineTable.h"

#include "memory/MaskAndCompareSimd.h"
#include "memory/MemoryInternal.h"
#include "memory/MemorySSE.h"
#include "platform/Config.h"
#include "platform/Platform.h"

namespace KelvoBaseLib {
namespace memory_internal {

namespace {

using platform_internal::ProcessorFeature;

bool Always() { return true; }

template <ProcessorFeature kFeature>
bool ProcessorHas() {
  return platform_internal::ProcessorHas(kFeature);
}

constexpr CopyRow kCopyRows[] = {
    // memcpy may use SIMD registers (Memory.h says what that means for
    // CopyNoFpu, which starts with it all the same).
    {"DefaultCopy", &DefaultCopy, &Always, true, Offer::kDefault},
#if KELVOBASELIB_HAVE_SSE2
    {"MemorySSE::Copy0", &MemorySSE::Copy0,
     &ProcessorHas<ProcessorFeature::kSse2>, true, Offer::kAtLoad},
#endif
};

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

template <typename Routine, std::size_t kCount>
RoutineTable<Routine> Table(const RoutineRow<Routine> (&rows)[kCount]) {
  return {rows, kCount};
}

template <typename Routine>
const RoutineRow<Routine>* Find(RoutineTable<Routine> table, Routine routine) {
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
}  // namespace KelvoBaseLib
