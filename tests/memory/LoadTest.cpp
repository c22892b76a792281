// SPDX-License-Identifier: Apache-2.0
// What the load-time registration left in the slots. This binary runs
// nothing else that changes them.

#include <KelvoBaseLib/Memory.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "MemorySlotsFixture.h"
#include "memory/MemoryInternal.h"

namespace KelvoBaseLib {
namespace {

TEST(LoadTest, OnlyTheCopySlotCanHaveChanged) {
  EXPECT_EQ(Memory::CopyNoFpu, &memory_internal::DefaultCopy);
  EXPECT_EQ(Memory::MaskAndCompare, &memory_internal::DefaultMaskAndCompare);
  EXPECT_EQ(Memory::MaskAndCompareNoFpu,
            &memory_internal::DefaultMaskAndCompare);
  EXPECT_EQ(memory_internal::BestMaskAndCompareTime, 0u);
  EXPECT_EQ(memory_internal::BestMaskAndCompareNoFpuTime, 0u);

  const std::vector<Memory::CopyRoutine> offered = OfferedAtLoad(true);
  if (offered.empty()) {
    EXPECT_EQ(Memory::Copy, &memory_internal::DefaultCopy);
    EXPECT_EQ(memory_internal::BestCopyTime, 0u);
    EXPECT_EQ(memory_internal::BestCopyNoFpuTime, 0u);
    return;
  }
  ASSERT_EQ(offered.size(), 1u);
  // Both routines were measured: the default copy's time went to both best
  // times, and the streaming copy's replaced the general one if lower.
  EXPECT_NE(memory_internal::BestCopyNoFpuTime,
            memory_internal::kMeasurementFailed);
#if !defined(_WIN32)
  // Nanosecond ticks always see a copy of 8128 bytes; the coarser
  // performance counter of Windows may not.
  EXPECT_NE(memory_internal::BestCopyNoFpuTime, 0u);
#endif
  if (Memory::Copy == offered.front()) {
    EXPECT_LT(memory_internal::BestCopyTime,
              memory_internal::BestCopyNoFpuTime);
  } else {
    EXPECT_EQ(Memory::Copy, &memory_internal::DefaultCopy);
    EXPECT_EQ(memory_internal::BestCopyTime,
              memory_internal::BestCopyNoFpuTime);
  }
  std::printf(
      "load-time registration installed %s (its time %u ticks, "
      "default copy %u ticks)\n",
      memory_internal::FindRow(Memory::Copy)->name,
      static_cast<unsigned>(memory_internal::BestCopyTime),
      static_cast<unsigned>(memory_internal::BestCopyNoFpuTime));
}

// Where no routine offered at load runs (no streaming copy built, as on
// ARM, or a processor without SSE2) the load-time registration measured
// nothing: every slot and best time is as the library's static data starts
// it.
TEST(LoadTest, WhereNothingOfferedRunsEverySlotAndBestTimeIsAsItStarts) {
  if (!OfferedAtLoad(true).empty()) {
    GTEST_SKIP() << "a routine offered at load runs: the registration measured";
  }
  EXPECT_EQ(Memory::Copy, &memory_internal::DefaultCopy);
  EXPECT_EQ(Memory::CopyNoFpu, &memory_internal::DefaultCopy);
  EXPECT_EQ(Memory::MaskAndCompare, &memory_internal::DefaultMaskAndCompare);
  EXPECT_EQ(Memory::MaskAndCompareNoFpu,
            &memory_internal::DefaultMaskAndCompare);
  EXPECT_EQ(memory_internal::BestCopyTime, 0u);
  EXPECT_EQ(memory_internal::BestCopyNoFpuTime, 0u);
  EXPECT_EQ(memory_internal::BestMaskAndCompareTime, 0u);
  EXPECT_EQ(memory_internal::BestMaskAndCompareNoFpuTime, 0u);
}

}  // namespace
}  // namespace KelvoBaseLib
