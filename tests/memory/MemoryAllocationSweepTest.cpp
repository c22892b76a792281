// SPDX-License-Identifier: Apache-2.0
// Every allocation of the registrations' measurements failed in turn.
//
// The registrations run with the real measuring procedures, so the sweep
// fails their real storage (one buffer per copy measurement, 18 blocks per
// mask-and-compare measurement, obtained in that order), while the times of
// the measurements that succeed are scripted through the registration seam:
// the outcome then depends only on which measurement lost its storage, and
// the allocation that failed tells which one that was. The documented rules:
// a measurement that lost its storage returns 0xFFFFFFFF;
// a candidate whose measurement failed is not installed; when the routine in
// the slot could not be measured, a candidate measured afterwards replaces
// it; nothing leaks.

#include <KelvoBaseLib/Memory.h>

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "AllocationControl.h"
#include "MemorySlotsFixture.h"
#include "memory/MemoryInternal.h"

namespace KelvoBaseLib {
namespace {

using Memory::CopyRoutine;
using Memory::MaskAndCompareRoutine;
using memory_internal::kMeasurementFailed;

void* FastCopy(void* destination, const void*, std::uint32_t) {
  return destination;
}
void* FasterCopy(void* destination, const void*, std::uint32_t) {
  return destination;
}
bool FastCompare(const void*, const void*, const void*, std::uint32_t) {
  return true;
}
bool FasterCompare(const void*, const void*, const void*, std::uint32_t) {
  return false;
}

// Scripted times: the defaults are slowest, each candidate faster than the
// one before it.
constexpr std::uint32_t kDefaultTime = 1000;
constexpr std::uint32_t kFastTime = 500;
constexpr std::uint32_t kFasterTime = 250;

// The measurements of the current run, counted from 0, and the one whose
// storage the sweep fails (none once the sweep is past the last
// allocation).
std::size_t gMeasurement = 0;
std::size_t gFailingMeasurement = 0;

void StartRun(std::size_t failAt, std::size_t allocationsPerMeasurement) {
  gMeasurement = 0;
  gFailingMeasurement = (failAt - 1) / allocationsPerMeasurement;
}

// Which measurements lost their storage in the current run. Fixed storage:
// the test's own bookkeeping must not allocate while the sweep counts.
const void* gFailed[8];
std::size_t gFailedCount = 0;

void NoteFailed(const void* routine) {
  if (gFailedCount < 8) gFailed[gFailedCount] = routine;
  ++gFailedCount;
}

bool Failed(const void* routine) {
  for (std::size_t i = 0; i < gFailedCount && i < 8; ++i) {
    if (gFailed[i] == routine) return true;
  }
  return false;
}

// The measurement whose storage failed must say so; the others get their
// scripted time.
bool MeasuredAsExpected(const void* routine, std::uint32_t measured) {
  if (gMeasurement++ != gFailingMeasurement) {
    EXPECT_NE(measured, kMeasurementFailed);
    return true;
  }
  EXPECT_EQ(measured, kMeasurementFailed) << "storage refused, time reported";
  NoteFailed(routine);
  return false;
}

template <typename Routine>
std::uint32_t Scripted(Routine routine, std::uint32_t measured, Routine fast,
                       Routine faster) {
  if (!MeasuredAsExpected(reinterpret_cast<const void*>(routine), measured)) {
    return kMeasurementFailed;
  }
  return routine == fast     ? kFastTime
         : routine == faster ? kFasterTime
                             : kDefaultTime;
}

std::uint32_t MeasureCopyScripted(CopyRoutine routine) {
  return Scripted(routine, memory_internal::MeasureCopy(routine), &FastCopy,
                  &FasterCopy);
}

std::uint32_t MeasureMaskAndCompareScripted(MaskAndCompareRoutine routine) {
  return Scripted(routine, memory_internal::MeasureMaskAndCompare(routine),
                  &FastCompare, &FasterCompare);
}

const void* Key(CopyRoutine routine) {
  return reinterpret_cast<const void*>(routine);
}
const void* Key(MaskAndCompareRoutine routine) {
  return reinterpret_cast<const void*>(routine);
}

// One operation's slots, best times and routines, so that both operations
// go through the same sweep.
template <typename Routine>
struct Operation {
  Routine& general;
  Routine& noFpu;
  std::uint32_t& bestGeneral;
  std::uint32_t& bestNoFpu;
  Routine defaultRoutine;
  Routine fast;
  Routine faster;
  void (*registerMeasured)(Routine routine, bool usesFpu,
                           std::uint32_t (*measure)(Routine));
  std::uint32_t (*measure)(Routine);
  std::size_t allocationsPerMeasurement;
};

// First registration of `fast` (no FPU), then a later one of `faster` (with
// FPU), each checked against the rules for the measurements that failed.
template <typename Routine>
void RegisterTwoAndCheck(const Operation<Routine>& op, std::size_t failAt) {
  memory_internal::ResetForTesting();
  gFailedCount = 0;
  StartRun(failAt, op.allocationsPerMeasurement);

  op.registerMeasured(op.fast, false, op.measure);
  const bool defaultFailed = Failed(Key(op.defaultRoutine));
  const bool fastFailed = Failed(Key(op.fast));
  EXPECT_EQ(op.general, fastFailed ? op.defaultRoutine : op.fast);
  EXPECT_EQ(op.noFpu, fastFailed ? op.defaultRoutine : op.fast);
  const std::uint32_t firstBest =
      fastFailed ? (defaultFailed ? kMeasurementFailed : kDefaultTime)
                 : kFastTime;
  EXPECT_EQ(op.bestGeneral, firstBest);
  EXPECT_EQ(op.bestNoFpu, firstBest);

  const Routine noFpuBefore = op.noFpu;
  const Routine generalBefore = op.general;
  op.registerMeasured(op.faster, true, op.measure);
  const bool fasterFailed = Failed(Key(op.faster));
  EXPECT_EQ(op.general, fasterFailed ? generalBefore : op.faster);
  EXPECT_EQ(op.noFpu, noFpuBefore) << "a routine using the FPU never enters it";
  EXPECT_EQ(op.bestGeneral, fasterFailed ? firstBest : kFasterTime);
  EXPECT_EQ(op.bestNoFpu, firstBest);
  EXPECT_LE(gFailedCount, 1u) << "the sweep fails one allocation per run";
}

using MemoryAllocationSweep = MemorySlotsFixture;

TEST_F(MemoryAllocationSweep, CandidatesWhoseMeasurementFailsStayOut) {
  const Operation<CopyRoutine> copy{Memory::Copy,
                                    Memory::CopyNoFpu,
                                    memory_internal::BestCopyTime,
                                    memory_internal::BestCopyNoFpuTime,
                                    &memory_internal::DefaultCopy,
                                    &FastCopy,
                                    &FasterCopy,
                                    &memory_internal::RegisterCopyMeasuredBy,
                                    &MeasureCopyScripted,
                                    1};
  const Operation<MaskAndCompareRoutine> compare{
      Memory::MaskAndCompare,
      Memory::MaskAndCompareNoFpu,
      memory_internal::BestMaskAndCompareTime,
      memory_internal::BestMaskAndCompareNoFpuTime,
      &memory_internal::DefaultMaskAndCompare,
      &FastCompare,
      &FasterCompare,
      &memory_internal::RegisterMaskAndCompareMeasuredBy,
      &MeasureMaskAndCompareScripted,
      18};

  long leaked = 0;
  const std::size_t copySwept = kelvo_test::SweepAllocationFailures(
      [&](std::size_t failAt) { RegisterTwoAndCheck(copy, failAt); }, &leaked);
  EXPECT_EQ(leaked, 0);
  // A buffer for the default's measurement, the candidate's, the second's.
  EXPECT_EQ(copySwept, 3u);

  const std::size_t compareSwept = kelvo_test::SweepAllocationFailures(
      [&](std::size_t failAt) { RegisterTwoAndCheck(compare, failAt); },
      &leaked);
  EXPECT_EQ(leaked, 0);
  EXPECT_EQ(compareSwept, 3u * 18u);
  RecordProperty("allocations swept",
                 static_cast<int>(copySwept + compareSwept));
}

// The load-time registration where its row runs, the streaming copy timed
// faster than the default copy.
std::uint32_t MeasureStartUpScripted(CopyRoutine routine) {
  if (!MeasuredAsExpected(Key(routine),
                          memory_internal::MeasureCopy(routine))) {
    return kMeasurementFailed;
  }
  return routine == &memory_internal::DefaultCopy ? kDefaultTime : kFastTime;
}

TEST_F(MemoryAllocationSweep,
       StartUpInstallsTheStreamingCopyOnlyWhenItWasMeasured) {
  const std::vector<CopyRoutine> offered = OfferedAtLoad(true);
  if (offered.empty()) GTEST_SKIP() << "no routine offered at load runs here";
  ASSERT_EQ(offered.size(), 1u);
  const CopyRoutine streaming = offered.front();
  long leaked = 0;
  const std::size_t swept = kelvo_test::SweepAllocationFailures(
      [&](std::size_t failAt) {
        memory_internal::ResetForTesting();
        gFailedCount = 0;
        StartRun(failAt, 1);
        memory_internal::RegisterAtStartUp(&memory_internal::RowAvailable,
                                           &MeasureStartUpScripted);
        const bool streamingFailed = Failed(Key(streaming));
        EXPECT_EQ(Memory::Copy,
                  streamingFailed ? &memory_internal::DefaultCopy : streaming);
        EXPECT_EQ(Memory::CopyNoFpu, &memory_internal::DefaultCopy);
        EXPECT_EQ(Memory::MaskAndCompare,
                  &memory_internal::DefaultMaskAndCompare);
      },
      &leaked);
  EXPECT_EQ(leaked, 0);
  EXPECT_EQ(swept, 2u);
  RecordProperty("allocations swept", static_cast<int>(swept));
}

}  // namespace
}  // namespace KelvoBaseLib
