// SPDX-License-Identifier: Apache-2.0
#include "MemoryRoutines.h"

#include "memory/MemoryInternal.h"

namespace kelvo {

namespace {

namespace Memory = KelvoBaseLib::Memory;

// The name of `routine` in the list that `get` reads, `count` entries long.
template <typename Info, typename Routine>
const char* NameIn(Info (*get)(std::uint32_t), std::uint32_t count,
                   Routine routine) {
  for (std::uint32_t index = 0; index < count; ++index) {
    const Info info = get(index);
    if (info.routine == routine) return info.name;
  }
  return "another routine";
}

}  // namespace

const char* CopyRoutineName(Memory::CopyRoutine routine) {
  return NameIn(&Memory::GetCopyRoutine, Memory::CopyRoutineCount(), routine);
}

const char* MaskAndCompareRoutineName(Memory::MaskAndCompareRoutine routine) {
  return NameIn(&Memory::GetMaskAndCompareRoutine,
                Memory::MaskAndCompareRoutineCount(), routine);
}

// The best times are the registration's own; the public interface does not
// show them.
std::uint32_t CopyBestTime() {
  return KelvoBaseLib::memory_internal::BestCopyTime;
}

}  // namespace kelvo
