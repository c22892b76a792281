// SPDX-License-Identifier: Apache-2.0
// A fixture for white-box tests that register routines: every slot starts
// and ends at its default with every best time 0, whatever the load-time
// registration or an earlier test left. And the copy routines that the
// load-time registration offers, read from the routine table.

#ifndef KELVOBASELIB_TESTS_MEMORY_MEMORYSLOTSFIXTURE_H_
#define KELVOBASELIB_TESTS_MEMORY_MEMORYSLOTSFIXTURE_H_

#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>
#include <vector>

#include "memory/MemoryInternal.h"
#include "memory/RoutineTable.h"

namespace KelvoBaseLib {

class MemorySlotsFixture : public testing::Test {
 protected:
  void SetUp() override { memory_internal::ResetForTesting(); }
  void TearDown() override { memory_internal::ResetForTesting(); }
};

// The copy routines offered at load, in table order; with `onlyAvailable`,
// those this processor runs.
inline std::vector<Memory::CopyRoutine> OfferedAtLoad(bool onlyAvailable) {
  std::vector<Memory::CopyRoutine> routines;
  for (const memory_internal::CopyRow& row : memory_internal::CopyRoutines()) {
    if (row.offer == memory_internal::Offer::kAtLoad &&
        (!onlyAvailable || row.available())) {
      routines.push_back(row.routine);
    }
  }
  return routines;
}

// A table row as a test parameter: its name without the characters
// GoogleTest does not take in a test name, and printed by its name.
template <typename Row>
std::string RowTestName(const testing::TestParamInfo<Row>& info) {
  std::string name;
  for (const char* at = info.param.name; *at != '\0'; ++at) {
    if (std::isalnum(static_cast<unsigned char>(*at))) name += *at;
  }
  return name;
}

// Row checks for the load-time registration: every row runs, or none.
inline bool EveryRowRuns(const memory_internal::CopyRow&) { return true; }
inline bool NoRowRuns(const memory_internal::CopyRow&) { return false; }

namespace memory_internal {
template <typename Routine>
void PrintTo(const RoutineRow<Routine>& row, std::ostream* out) {
  *out << row.name;
}
}  // namespace memory_internal

}  // namespace KelvoBaseLib

#endif  // KELVOBASELIB_TESTS_MEMORY_MEMORYSLOTSFIXTURE_H_
