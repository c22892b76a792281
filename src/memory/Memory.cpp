// SPDX-License-Identifier: Apache-2.0
// The four slots, their best times, the registration decision and the
// library's one static initialiser, the load-time registration. The
// initialiser sits beside the slots so that every program holding them runs
// it: the shared library, and a program linked with the static or the
// white-box archive, whose linker takes this object with the slots.
// Nothing else of the library runs at load, and nothing is undone at unload.

#include <KelvoBaseLib/Memory.h>

#include <cstring>

#include "memory/MemoryInternal.h"
#include "memory/MemorySSE.h"
#include "platform/Config.h"
#include "platform/Platform.h"

namespace KelvoBaseLib {

// Initialised with function addresses only: constant initialisation, so the
// slots hold their defaults before any code of the library runs.
namespace Memory {
CopyRoutine Copy = &memory_internal::DefaultCopy;
CopyRoutine CopyNoFpu = &memory_internal::DefaultCopy;
MaskAndCompareRoutine MaskAndCompare = &memory_internal::DefaultMaskAndCompare;
MaskAndCompareRoutine MaskAndCompareNoFpu =
    &memory_internal::DefaultMaskAndCompare;
}  // namespace Memory

namespace memory_internal {

std::uint32_t BestCopyTime = 0;
std::uint32_t BestCopyNoFpuTime = 0;
std::uint32_t BestMaskAndCompareTime = 0;
std::uint32_t BestMaskAndCompareNoFpuTime = 0;

namespace {

// The two slots of one operation with their best times.
template <typename Routine>
struct SlotPair {
  Routine& general;
  Routine& noFpu;
  std::uint32_t& bestGeneral;
  std::uint32_t& bestNoFpu;
};

template <typename Routine>
void Register(const SlotPair<Routine>& slots, Routine candidate, bool usesFpu,
              std::uint32_t (*measure)(Routine)) {
  // Not measured yet (or measured as 0, a counter too coarse to see the
  // work): time what the general slot holds now, as the reference of both.
  if (slots.bestGeneral == 0) {
    const std::uint32_t current = measure(slots.general);
    slots.bestGeneral = current;
    slots.bestNoFpu = current;
  }
  // A failed measurement gives kMeasurementFailed, which is never strictly
  // below a best time; an equal time keeps the routine in place.
  const std::uint32_t time = measure(candidate);
  if (time < slots.bestGeneral) {
    slots.general = candidate;
    slots.bestGeneral = time;
  }
  if (!usesFpu && time < slots.bestNoFpu) {
    slots.noFpu = candidate;
    slots.bestNoFpu = time;
  }
}

SlotPair<CopyRoutine> CopySlots() {
  return {Memory::Copy, Memory::CopyNoFpu, BestCopyTime, BestCopyNoFpuTime};
}

SlotPair<MaskAndCompareRoutine> MaskAndCompareSlots() {
  return {Memory::MaskAndCompare, Memory::MaskAndCompareNoFpu,
          BestMaskAndCompareTime, BestMaskAndCompareNoFpuTime};
}

// Constructed by the C runtime while the library loads (from the DLL's
// start-up on Windows), on the loading thread, before any caller can reach
// the slots; so the registration needs no lock.
struct LoadTimeRegistration {
  LoadTimeRegistration() {
    RegisterAtStartUp(platform_internal::ProcessorHasSse2(), &MeasureCopy);
  }
};

const LoadTimeRegistration gLoadTimeRegistration;

}  // namespace

// The C runtime's memcpy, its address taken once, when the library is
// relocated (constant initialisation, no code runs). A direct call from a
// shared library goes through the PLT (or the DLL's import thunk): one jump
// more than a jump through this pointer, which lands in the runtime's routine
// itself. At 64 bytes that jump is a tenth of the copy.
MemcpyFunction RuntimeMemcpy = &std::memcpy;

// memcpy returns its destination; returning its result lets the call be a
// plain jump, so the slot costs callers one jump more than the indirect call.
void* DefaultCopy(void* destination, const void* source, std::uint32_t count) {
  return RuntimeMemcpy(destination, source, count);
}

void RegisterCopyMeasuredBy(CopyRoutine routine, bool usesFpu,
                            CopyMeasure measure) {
  Register(CopySlots(), routine, usesFpu, measure);
}

void RegisterMaskAndCompareMeasuredBy(MaskAndCompareRoutine routine,
                                      bool usesFpu,
                                      MaskAndCompareMeasure measure) {
  Register(MaskAndCompareSlots(), routine, usesFpu, measure);
}

void RegisterAtStartUp(bool processorHasSse2, CopyMeasure measure) {
#if KELVOBASELIB_HAVE_SSE2
  // What Memory::RegisterCopy(&MemorySSE::Copy0, true, "MemorySSE::Copy0")
  // does, with the measurement passed in. Registered as using SIMD
  // registers: it may enter Memory::Copy, never Memory::CopyNoFpu.
  if (processorHasSse2) {
    RegisterCopyMeasuredBy(&MemorySSE::Copy0, /*usesFpu=*/true, measure);
  }
#else
  // No streaming copy is built: nothing to offer, nothing measured.
  (void)processorHasSse2;
  (void)measure;
#endif
}

void ResetForTesting() {
  Memory::Copy = &DefaultCopy;
  Memory::CopyNoFpu = &DefaultCopy;
  Memory::MaskAndCompare = &DefaultMaskAndCompare;
  Memory::MaskAndCompareNoFpu = &DefaultMaskAndCompare;
  BestCopyTime = 0;
  BestCopyNoFpuTime = 0;
  BestMaskAndCompareTime = 0;
  BestMaskAndCompareNoFpuTime = 0;
}

}  // namespace memory_internal

namespace Memory {

void RegisterCopy(CopyRoutine routine, bool usesFpu, const char* /*name*/) {
  memory_internal::RegisterCopyMeasuredBy(routine, usesFpu,
                                          &memory_internal::MeasureCopy);
}

void RegisterMaskAndCompare(MaskAndCompareRoutine routine, bool usesFpu,
                            const char* /*name*/) {
  memory_internal::RegisterMaskAndCompareMeasuredBy(
      routine, usesFpu, &memory_internal::MeasureMaskAndCompare);
}

}  // namespace Memory
}  // namespace KelvoBaseLib
