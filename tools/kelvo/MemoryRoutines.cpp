// SPDX-License-Identifier: Apache-2.0
#include "MemoryRoutines.h"

#include <chrono>
#include <vector>

#include "memory/MemoryInternal.h"
#include "memory/RoutineTable.h"

namespace kelvo {

namespace internal = KelvoBaseLib::memory_internal;

namespace {

// Names, registers and times the library's memory routines by way of its routine tables. Both name
// functions resolve a pointer to its table row through this template. RegisterCallerRoutines
// passes the rows offered to callers to the library's registration, while ChooseMaskAndCompareFor
// does its own timing and writes the winner straight into the slot. Registration belongs before
// that choice, as a later one may replace it.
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
      // Counts the routines handed to the registration, whether or not one of them ended up in a
      // slot.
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
  // A plain flag, so the first call must not be made from two threads at once.
  registered = true;
  return RegisterOffered(internal::CopyRoutines(),
                         &KelvoBaseLib::Memory::RegisterCopy) +
         RegisterOffered(internal::MaskAndCompareRoutines(),
                         &KelvoBaseLib::Memory::RegisterMaskAndCompare);
}

const char* ChooseMaskAndCompareFor(std::uint32_t count) {
  using Clock = std::chrono::steady_clock;
  using KelvoBaseLib::Memory::MaskAndCompareRoutine;
  constexpr int kPasses = 5;
  constexpr int kCallsPerPass = 64;
  // Equal regions (first AND all ones equals first), so every routine reads
  // every byte; warm after the first pass, as a frame just written is.
  std::vector<unsigned char> first(count, 0x5A);
  std::vector<unsigned char> second(count, 0xFF);
  std::vector<unsigned char> third(count, 0x5A);
  // The slot's present routine comes first and is the fallback: it stays if no pass gives a valid
  // time, and a later candidate must be strictly faster to replace it.
  std::vector<MaskAndCompareRoutine> candidates = {
      KelvoBaseLib::Memory::MaskAndCompare};
  for (const internal::MaskAndCompareRow& row :
       internal::MaskAndCompareRoutines()) {
    // Unlike the registration, this does not look at the row's offer: every routine the processor
    // can run competes.
    if (row.available()) candidates.push_back(row.routine);
  }
  MaskAndCompareRoutine fastest = candidates.front();
  Clock::duration best = Clock::duration::max();
  for (MaskAndCompareRoutine routine : candidates) {
    MaskAndCompareRoutine volatile selected = routine;
    for (int pass = 0; pass < kPasses; ++pass) {
      const Clock::time_point start = Clock::now();
      bool all = true;
      for (int call = 0; call < kCallsPerPass; ++call) {
        // The call stands left of && so that it runs even after a mismatch; the other way round, a
        // failing routine would skip its remaining calls.
        all = selected(first.data(), second.data(), third.data(), count) && all;
      }
      const Clock::duration elapsed = Clock::now() - start;
      // Equal data: a routine that says otherwise is not taken.
      if (all && elapsed < best) {
        best = elapsed;
        fastest = routine;
      }
    }
  }
  KelvoBaseLib::Memory::MaskAndCompare = fastest;
  return MaskAndCompareRoutineName(fastest);
}

}  // namespace kelvo
