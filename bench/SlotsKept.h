// SPDX-License-Identifier: Apache-2.0
// SlotsKept.h: the four memory slots as they were, put back at the end of a
// scope. A benchmark that installs routines (Memory::InstallFastest, a
// pipeline's preparation) keeps them to itself: with the repetitions of all
// benchmarks interleaved, the next one finds the slots as the load-time
// registration left them.

#ifndef KELVOBASELIB_BENCH_SLOTSKEPT_H_
#define KELVOBASELIB_BENCH_SLOTSKEPT_H_

#include <KelvoBaseLib/Memory.h>

class SlotsKept {
 public:
  SlotsKept()
      : copy_(KelvoBaseLib::Memory::Copy),
        copyNoFpu_(KelvoBaseLib::Memory::CopyNoFpu),
        maskAndCompare_(KelvoBaseLib::Memory::MaskAndCompare),
        maskAndCompareNoFpu_(KelvoBaseLib::Memory::MaskAndCompareNoFpu) {}
  ~SlotsKept() {
    KelvoBaseLib::Memory::Copy = copy_;
    KelvoBaseLib::Memory::CopyNoFpu = copyNoFpu_;
    KelvoBaseLib::Memory::MaskAndCompare = maskAndCompare_;
    KelvoBaseLib::Memory::MaskAndCompareNoFpu = maskAndCompareNoFpu_;
  }
  SlotsKept(const SlotsKept&) = delete;
  SlotsKept& operator=(const SlotsKept&) = delete;

 private:
  const KelvoBaseLib::Memory::CopyRoutine copy_;
  const KelvoBaseLib::Memory::CopyRoutine copyNoFpu_;
  const KelvoBaseLib::Memory::MaskAndCompareRoutine maskAndCompare_;
  const KelvoBaseLib::Memory::MaskAndCompareRoutine maskAndCompareNoFpu_;
};

#endif  // KELVOBASELIB_BENCH_SLOTSKEPT_H_
