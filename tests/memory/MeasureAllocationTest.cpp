// SPDX-License-Identifier: Apache-2.0
// Measurements whose storage cannot be obtained, and what the registrations
// make of them, with the real clock and the real measurements.

#include <KelvoBaseLib/Memory.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "AllocationControl.h"
#include "MemorySlotsFixture.h"
#include "memory/MemoryInternal.h"

namespace KelvoBaseLib {
namespace {

using kelvo_test::AllocationProbe;
using Memory::CopyRoutine;
using memory_internal::kMeasurementFailed;

// Shared by both counting routines, so each test that reads it sets it to 0 first.
int gCalls = 0;

// Moves no bytes: the measurements need a routine to call, and these tests look at the number of
// calls and the time reported.
void* CountingCopy(void* destination, const void*, std::uint32_t) {
  ++gCalls;
  return destination;
}

// Reports a match whatever the regions hold, without reading them.
bool CountingMaskAndCompare(const void*, const void*, const void*,
                            std::uint32_t) {
  ++gCalls;
  return true;
}

TEST(MeasureAllocationTest, CopyBufferRefusedGivesFailedTimeWithoutCalls) {
  gCalls = 0;
  AllocationProbe probe(1);
  EXPECT_EQ(memory_internal::MeasureCopy(&CountingCopy), kMeasurementFailed);
  EXPECT_EQ(gCalls, 0);
  // One attempt means that the measurement gives up on the refusal and does not ask again.
  EXPECT_EQ(probe.Attempts(), 1u);
}

// Refusing each of the 18 blocks in turn: allocation stops at the refused
// one, nothing is called and whatever was obtained is released.
TEST(MeasureAllocationTest, AnyBlockRefusedGivesFailedTimeAndReleasesTheRest) {
  for (std::size_t refused = 1; refused <= 18; ++refused) {
    SCOPED_TRACE(testing::Message() << "block " << refused << " refused");
    gCalls = 0;
    // A new probe for each round starts the numbering of attempts again at 1.
    AllocationProbe probe(refused);
    EXPECT_EQ(memory_internal::MeasureMaskAndCompare(&CountingMaskAndCompare),
              kMeasurementFailed);
    EXPECT_EQ(gCalls, 0);
    EXPECT_EQ(probe.Attempts(), refused);
    // With block 18 refused, the 17 blocks already obtained must all have been given back.
    EXPECT_EQ(probe.Outstanding(), 0);
  }
}

TEST(MeasureAllocationTest, MeasurementsReleaseTheirStorage) {
  gCalls = 0;
  AllocationProbe probe;
  EXPECT_NE(memory_internal::MeasureCopy(&CountingCopy), kMeasurementFailed);
  EXPECT_NE(memory_internal::MeasureMaskAndCompare(&CountingMaskAndCompare),
            kMeasurementFailed);
  // Three calls come from the copy measurement and six from the mask-and-compare measurement.
  EXPECT_EQ(gCalls, 3 + 6);
  // The copy measurement takes a single buffer, the other one 18 blocks. The refusal numbers used
  // in the other tests depend on these counts.
  EXPECT_EQ(probe.Attempts(), 1u + 18u);
  EXPECT_EQ(probe.Outstanding(), 0);
}

using FailedRegistrationTest = MemorySlotsFixture;

TEST_F(FailedRegistrationTest, CandidateWhoseStorageIsRefusedStaysOut) {
  {
    // The first measurement (the default) succeeds, the candidate's fails.
    AllocationProbe probe(2);
    // The first registration measures the default before the candidate, one buffer each, so
    // refusing the second attempt hits the candidate alone.
    Memory::RegisterCopy(&CountingCopy, false, "counting");
  }
  EXPECT_EQ(Memory::Copy, &memory_internal::DefaultCopy);
  EXPECT_EQ(Memory::CopyNoFpu, &memory_internal::DefaultCopy);
  EXPECT_NE(memory_internal::BestCopyTime, kMeasurementFailed);
  // The default's time was stored as the best for both slots, and the failed candidate replaced
  // neither.
  EXPECT_EQ(memory_internal::BestCopyNoFpuTime, memory_internal::BestCopyTime);
  {
    // Block 19 is the candidate's first.
    AllocationProbe probe(19);
    // The default's measurement uses up attempts 1 to 18. A change in the number of blocks per
    // measurement would have to change the 19 as well.
    Memory::RegisterMaskAndCompare(&CountingMaskAndCompare, false, "counting");
  }
  EXPECT_EQ(Memory::MaskAndCompare, &memory_internal::DefaultMaskAndCompare);
  EXPECT_EQ(Memory::MaskAndCompareNoFpu,
            &memory_internal::DefaultMaskAndCompare);
  EXPECT_NE(memory_internal::BestMaskAndCompareTime, kMeasurementFailed);
}

TEST_F(FailedRegistrationTest,
       FailedFirstMeasurementLetsTheCandidateIntoBothSlots) {
  {
    AllocationProbe probe(1);
    // The default's failed time is higher than any time obtained, so the candidate wins however
    // fast it is. It takes both slots here, and a null name is accepted.
    Memory::RegisterCopy(&CountingCopy, false, nullptr);
  }
  EXPECT_EQ(Memory::Copy, &CountingCopy);
  EXPECT_EQ(Memory::CopyNoFpu, &CountingCopy);
  EXPECT_LT(memory_internal::BestCopyTime, kMeasurementFailed);
  EXPECT_EQ(memory_internal::BestCopyNoFpuTime, memory_internal::BestCopyTime);
  {
    AllocationProbe probe(1);
    Memory::RegisterMaskAndCompare(&CountingMaskAndCompare, false, nullptr);
  }
  EXPECT_EQ(Memory::MaskAndCompare, &CountingMaskAndCompare);
  EXPECT_EQ(Memory::MaskAndCompareNoFpu, &CountingMaskAndCompare);
  EXPECT_LT(memory_internal::BestMaskAndCompareTime, kMeasurementFailed);
}

TEST_F(FailedRegistrationTest, StartUpWithRefusedStorage) {
  const std::vector<CopyRoutine> offered = OfferedAtLoad(true);
  if (offered.empty()) GTEST_SKIP() << "no routine offered at load runs here";
  ASSERT_EQ(offered.size(), 1u);
  {
    // The default copy's measurement fails, the streaming copy's succeeds.
    AllocationProbe probe(1);
    // The availability check and the measurement are passed in; these are the real ones, so only
    // the storage is controlled by the test.
    memory_internal::RegisterAtStartUp(&memory_internal::RowAvailable,
                                       &memory_internal::MeasureCopy);
  }
  EXPECT_EQ(Memory::Copy, offered.front());
  // The streaming copy competes for the general slot alone, so the other slot keeps the default
  // even though the default's time is the failed one.
  EXPECT_EQ(Memory::CopyNoFpu, &memory_internal::DefaultCopy);
  EXPECT_EQ(memory_internal::BestCopyNoFpuTime, kMeasurementFailed);

  // Puts the slots and best times back to their starting state; otherwise the second registration
  // would begin with the streaming copy already installed.
  memory_internal::ResetForTesting();
  {
    // The streaming copy's measurement fails.
    AllocationProbe probe(2);
    // Attempt 1 now serves the default copy, and attempt 2, the streaming copy's buffer, is
    // refused.
    memory_internal::RegisterAtStartUp(&memory_internal::RowAvailable,
                                       &memory_internal::MeasureCopy);
  }
  EXPECT_EQ(Memory::Copy, &memory_internal::DefaultCopy);
  // The default's time went to both best times, and a failed measurement does not lower the
  // general one.
  EXPECT_EQ(memory_internal::BestCopyTime, memory_internal::BestCopyNoFpuTime);
  EXPECT_NE(memory_internal::BestCopyTime, kMeasurementFailed);
}

// InstallFastest with the real measurements: each operation's one
// allocation refused in turn (the copies' first, the mask-and-compares'
// second) leaves that operation's slots as they were and the other's
// chosen; nothing stays allocated.
TEST_F(FailedRegistrationTest, InstallFastestWithRefusedStorage) {
  struct RefusedCase {
    std::size_t refused;
    bool copyKept;
    bool maskAndCompareKept;
  };
  for (const RefusedCase& c :
       {RefusedCase{1, true, false}, RefusedCase{2, false, true},
        RefusedCase{0, false, false}}) {
    SCOPED_TRACE(testing::Message()
                 << "allocation " << c.refused << " refused");
    Memory::Copy = &CountingCopy;
    Memory::MaskAndCompare = &CountingMaskAndCompare;
    {
      AllocationProbe probe(c.refused);
      Memory::InstallFastest(4096);
      EXPECT_EQ(probe.Attempts(), 2u);
      EXPECT_EQ(probe.Outstanding(), 0);
    }
    EXPECT_EQ(Memory::Copy == &CountingCopy, c.copyKept);
    EXPECT_EQ(Memory::MaskAndCompare == &CountingMaskAndCompare,
              c.maskAndCompareKept);
  }
}

}  // namespace
}  // namespace KelvoBaseLib
