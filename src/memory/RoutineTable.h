// SPDX-License-Identifier: Apache-2.0
// RoutineTable.h: every memory routine the library builds, once, with what
// decides how it is used: its name, the routine, whether it uses
// floating-point or SIMD registers, whether this processor runs it and who
// offers it to the slots. The load-time registration, the kelvo tool, the
// benchmarks, the fuzzer and the tests loop over these tables; a new routine
// is one row in RoutineTable.cpp, the only place that asks which of them a
// target builds.
//
// Thread safety: the tables are constant.

#ifndef KELVOBASELIB_SRC_MEMORY_ROUTINETABLE_H_
#define KELVOBASELIB_SRC_MEMORY_ROUTINETABLE_H_

#include <KelvoBaseLib/Memory.h>

#include <cstddef>

namespace KelvoBaseLib {
namespace memory_internal {

// Who puts a routine into the slots.
enum class Offer : unsigned char {
  kDefault,    // the slots start with it
  kAtLoad,     // the load-time registration offers it
  kToCallers,  // built for callers to register (the kelvo tool does)
};

template <typename Routine>
struct RoutineRow {
  const char* name;  // also the name passed to the registration
  Routine routine;
  // True when this processor (and its operating system) runs the routine.
  bool (*available)();
  bool usesFpu;  // the registration's `usesFpu`
  Offer offer;
};

// A table: a constant array of rows, for range-for.
template <typename Routine>
struct RoutineTable {
  using value_type = RoutineRow<Routine>;
  using const_iterator = const RoutineRow<Routine>*;

  const RoutineRow<Routine>* first;
  std::size_t count;

  // Named as range-for wants them.
  // NOLINTNEXTLINE(readability-identifier-naming)
  const RoutineRow<Routine>* begin() const { return first; }
  // NOLINTNEXTLINE(readability-identifier-naming)
  const RoutineRow<Routine>* end() const { return first + count; }
};

// The most rows a table holds (InstallFastest keeps its candidates in
// arrays of this size).
constexpr std::size_t kMostRoutines = 8;

using CopyRow = RoutineRow<Memory::CopyRoutine>;
using MaskAndCompareRow = RoutineRow<Memory::MaskAndCompareRoutine>;

// The defaults first; then each operation's other routines.
RoutineTable<Memory::CopyRoutine> CopyRoutines();
RoutineTable<Memory::MaskAndCompareRoutine> MaskAndCompareRoutines();

// The row that holds `routine`, or null for a routine of no table (a
// caller's own).
const CopyRow* FindRow(Memory::CopyRoutine routine);
const MaskAndCompareRow* FindRow(Memory::MaskAndCompareRoutine routine);

}  // namespace memory_internal
}  // namespace KelvoBaseLib

#endif  // KELVOBASELIB_SRC_MEMORY_ROUTINETABLE_H_
