// SPDX-License-Identifier: Apache-2.0
// What the load-time registration left in the slots. This binary runs
// nothing else that changes them.

#include <KelvoBaseLib/Memory.h>

#include <gtest/gtest.h>

#include <cstdio>

#include "memory/MemoryInternal.h"
#include "memory/MemorySSE.h"
#include "platform/Config.h"
#include "platform/Platform.h"

namespace KelvoBaseLib {
namespace {

TEST(LoadTest, OnlyTheCopySlotCanHaveChanged) {
  EXPECT_EQ(Memory::CopyNoFpu, &memory_internal::DefaultCopy);
  EXPECT_EQ(Memory::MaskAndCompare, &memory_internal::DefaultMaskAndCompare);
  EXPECT_EQ(Memory::MaskAndCompareNoFpu,
            &memory_internal::DefaultMaskAndCompare);
  EXPECT_EQ(memory_internal::BestMaskAndCompareTime, 0u);
  EXPECT_EQ(memory_internal::BestMaskAndCompareNoFpuTime, 0u);

  if (!KELVOBASELIB_HAVE_SSE2 || !platform_internal::ProcessorHasSse2()) {
    EXPECT_EQ(Memory::Copy, &memory_internal::DefaultCopy);
    EXPECT_EQ(memory_internal::BestCopyTime, 0u);
    EXPECT_EQ(memory_internal::BestCopyNoFpuTime, 0u);
    return;
  }
#if KELVOBASELIB_HAVE_SSE2
  // Both routines were measured: the default copy's time went to both best
  // times, and the streaming copy's replaced the general one if lower.
  EXPECT_NE(memory_internal::BestCopyNoFpuTime,
            memory_internal::kMeasurementFailed);
#if !defined(_WIN32)
  // Nanosecond ticks always see a copy of 8128 bytes; the coarser
  // performance counter of Windows may not.
  EXPECT_NE(memory_internal::BestCopyNoFpuTime, 0u);
#endif
  if (Memory::Copy == &MemorySSE::Copy0) {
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
      Memory::Copy == &MemorySSE::Copy0 ? "MemorySSE::Copy0" : "DefaultCopy",
      static_cast<unsigned>(memory_internal::BestCopyTime),
      static_cast<unsigned>(memory_internal::BestCopyNoFpuTime));
#endif
}

// Where there is no SSE2 (no streaming copy built, as on ARM, or a processor
// without it) the load-time registration measured nothing: every slot and
// best time is as the library's static data starts it.
TEST(LoadTest, WithoutSse2EverySlotAndBestTimeIsAsItStarts) {
  if (KELVOBASELIB_HAVE_SSE2 && platform_internal::ProcessorHasSse2()) {
    GTEST_SKIP() << "this processor has SSE2: the registration measured";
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
