// SPDX-License-Identifier: Apache-2.0
// The rows of the routine tables against what each routine is, written out
// here: whether it uses floating-point or SIMD registers (which decides
// whether a no-FPU slot may hold it) and who offers it to the slots. A row
// that changes either changes this list with it, on purpose.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "memory/RoutineTable.h"
#include "platform/Config.h"
#include "platform/Platform.h"

namespace KelvoBaseLib {
namespace memory_internal {
namespace {

using platform_internal::ProcessorFeature;
using platform_internal::ProcessorHas;

struct Expected {
  const char* name;
  bool usesFpu;
  Offer offer;
  bool built;  // on this target
  bool runs;   // on this processor, when built
};

// A row of `table` for each expected routine that this target builds, and
// no other row; each as written above.
template <typename Routine>
void ExpectRows(RoutineTable<Routine> table,
                const std::vector<Expected>& expected) {
  std::vector<std::string> built;
  for (const Expected& e : expected) {
    if (e.built) built.push_back(e.name);
  }
  std::vector<std::string> rows;
  for (const RoutineRow<Routine>& row : table) rows.push_back(row.name);
  EXPECT_EQ(rows, built) << "the rows, in order";
  for (const RoutineRow<Routine>& row : table) {
    for (const Expected& e : expected) {
      if (std::strcmp(row.name, e.name) != 0) continue;
      EXPECT_EQ(row.usesFpu, e.usesFpu) << row.name;
      EXPECT_EQ(static_cast<int>(row.offer), static_cast<int>(e.offer))
          << row.name;
      EXPECT_EQ(row.available(), e.runs) << row.name;
      EXPECT_NE(row.routine, nullptr) << row.name;
    }
  }
}

TEST(RoutineTableTest, CopyRowsAreWhatTheRoutinesAre) {
  ExpectRows(
      CopyRoutines(),
      {
          // memcpy may use SIMD registers.
          {"DefaultCopy", true, Offer::kDefault, true, true},
          {"MemorySSE::Copy0", true, Offer::kAtLoad,
           KELVOBASELIB_HAVE_SSE2 != 0, ProcessorHas(ProcessorFeature::kSse2)},
      });
}

TEST(RoutineTableTest, MaskAndCompareRowsAreWhatTheRoutinesAre) {
  ExpectRows(
      MaskAndCompareRoutines(),
      {
          // Built for general registers only: the no-FPU slot's own.
          {"DefaultMaskAndCompare", false, Offer::kDefault, true, true},
          {"MaskAndCompareSse2", true, Offer::kToCallers,
           KELVOBASELIB_HAVE_SSE2 != 0, ProcessorHas(ProcessorFeature::kSse2)},
          {"MaskAndCompareAvx2", true, Offer::kToCallers,
           KELVOBASELIB_HAVE_AVX2 != 0, ProcessorHas(ProcessorFeature::kAvx2)},
          {"MaskAndCompareAvx512", true, Offer::kToCallers,
           KELVOBASELIB_HAVE_AVX512 != 0,
           ProcessorHas(ProcessorFeature::kAvx512)},
      });
}

}  // namespace
}  // namespace memory_internal
}  // namespace KelvoBaseLib
