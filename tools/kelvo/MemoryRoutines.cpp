// SPDX-License-Identifier: Apache-2.0
#include "MemoryRoutines.h"

#include "memory/MemoryInternal.h"
#include "memory/RoutineTable.h"

namespace kelvo {

namespace internal = KelvoBaseLib::memory_internal;

namespace {

template <typename Routine>
const char* NameIn(Routine routine) {
  const auto* row = internal::FindRow(routine);
  return row != nullptr ? row->name : "another routine";
}

// Registers the rows of `table` offered to callers that this processor runs.
template <typename Routine>
int RegisterOffered(internal::RoutineTable<Routine> table,
                    void (*registration)(Routine, bool, const char*)) {
  int count = 0;
  for (const internal::RoutineRow<Routine>& row : table) {
    if (row.offer == internal::Offer::kToCallers && row.available()) {
      registration(row.routine, row.usesFpu, row.name);
      ++count;
    }
  }
  return count;
}

}  // namespace

const char* CopyRoutineName(KelvoBaseLib::Memory::CopyRoutine routine) {
  return NameIn(routine);
}

const char* MaskAndCompareRoutineName(
    KelvoBaseLib::Memory::MaskAndCompareRoutine routine) {
  return NameIn(routine);
}

std::uint32_t CopyBestTime() { return internal::BestCopyTime; }

int RegisterCallerRoutines() {
  static bool registered = false;
  if (registered) return 0;
  registered = true;
  return RegisterOffered(internal::CopyRoutines(),
                         &KelvoBaseLib::Memory::RegisterCopy) +
         RegisterOffered(internal::MaskAndCompareRoutines(),
                         &KelvoBaseLib::Memory::RegisterMaskAndCompare);
}

}  // namespace kelvo
