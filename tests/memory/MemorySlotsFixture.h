// SPDX-License-Identifier: Apache-2.0
// A fixture for white-box tests that register routines: every slot starts
// and ends at its default with every best time 0, whatever the load-time
// registration or an earlier test left. And the copy routines that the
// load-time registration offers, read from the routine table.

#ifndef KELVOBASELIB_TESTS_MEMORY_MEMORYSLOTSFIXTURE_H_
#define KELVOBASELIB_TESTS_MEMORY_MEMORYSLOTSFIXTURE_H_

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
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

// Routines that only need distinct addresses; each body differs so that no
// identical-code folding can merge them.
inline volatile int gLastFake = 0;

template <int N>
void* FakeCopy(void* destination, const void*, std::uint32_t) {
  gLastFake = N;
  return destination;
}

template <int N>
bool FakeMaskAndCompare(const void*, const void*, const void*, std::uint32_t) {
  gLastFake = N;
  return true;
}

// Fakes in every slot and best times of 11 to 14: a state no registration
// or choice starts from, so that "left as it was" shows.
inline void StoreFakesEverywhere() {
  Memory::Copy = &FakeCopy<1>;
  Memory::CopyNoFpu = &FakeCopy<2>;
  Memory::MaskAndCompare = &FakeMaskAndCompare<3>;
  Memory::MaskAndCompareNoFpu = &FakeMaskAndCompare<4>;
  memory_internal::BestCopyTime = 11;
  memory_internal::BestCopyNoFpuTime = 12;
  memory_internal::BestMaskAndCompareTime = 13;
  memory_internal::BestMaskAndCompareNoFpuTime = 14;
}

inline void ExpectBestTimesStored() {
  EXPECT_EQ(memory_internal::BestCopyTime, 11u);
  EXPECT_EQ(memory_internal::BestCopyNoFpuTime, 12u);
  EXPECT_EQ(memory_internal::BestMaskAndCompareTime, 13u);
  EXPECT_EQ(memory_internal::BestMaskAndCompareNoFpuTime, 14u);
}

// Every slot and best time as StoreFakesEverywhere left them.
inline void ExpectFakesEverywhere() {
  EXPECT_EQ(Memory::Copy, &FakeCopy<1>);
  EXPECT_EQ(Memory::CopyNoFpu, &FakeCopy<2>);
  EXPECT_EQ(Memory::MaskAndCompare, &FakeMaskAndCompare<3>);
  EXPECT_EQ(Memory::MaskAndCompareNoFpu, &FakeMaskAndCompare<4>);
  ExpectBestTimesStored();
}

// Names of typed tests over operations that say their own (Name()).
struct OperationNames {
  template <typename Operation>
  static std::string GetName(int) {
    return Operation::Name();
  }
};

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
