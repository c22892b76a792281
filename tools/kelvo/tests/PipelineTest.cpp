// SPDX-License-Identifier: Apache-2.0
// The pipeline's pieces and its accounting of every frame.

#include <KelvoBaseLib/DispatcherObject.h>
#include <KelvoBaseLib/Lock.h>
#include <KelvoBaseLib/Result.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>

#include "FramePool.h"
#include "Pipeline.h"
#include "WaitableList.h"

namespace kelvo {
namespace {

using KelvoBaseLib::Event;
using KelvoBaseLib::LockScope;
using KelvoBaseLib::Result;
using Fault = PipelineConfig::Fault;

TEST(WaitableListTest, KeepsOrderAndCapacity) {
  WaitableList list(2);
  ASSERT_TRUE(list.Status().IsOK());
  int a = 0, b = 0, c = 0;
  EXPECT_TRUE(list.Push(&a).IsOK());
  EXPECT_TRUE(list.Push(&b).IsOK());
  EXPECT_EQ(list.Push(&c).GetCode(), Result::STATE_ERROR);
  EXPECT_EQ(list.Count(), 2u);
  EXPECT_EQ(list.TryTake(), &a);
  EXPECT_EQ(list.TryTake(), &b);
  EXPECT_EQ(list.TryTake(), nullptr);
}

TEST(WaitableListTest, TakeGivesUpOnceStopped) {
  WaitableList list(4);
  Event stop(true);
  int a = 0;
  ASSERT_TRUE(list.Push(&a).IsOK());
  EXPECT_EQ(list.Take(stop), &a);
  ASSERT_TRUE(stop.Set().IsOK());
  ASSERT_TRUE(list.Push(&a).IsOK());
  EXPECT_EQ(list.Take(stop), nullptr);  // even with an item there
  EXPECT_EQ(list.Count(), 1u);
}

TEST(FramePoolTest, LastReleaseBringsTheFrameBack) {
  FramePool pool(2, 64);
  ASSERT_TRUE(pool.Status().IsOK());
  ASSERT_EQ(pool.Size(), 2u);
  Event stop(true);

  Frame* frame = pool.Acquire(stop);
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->Size(), 64u);
  EXPECT_EQ(frame->GetRefCount(), 1);
  EXPECT_EQ(frame->destinations.count, 1);  // its way back
  EXPECT_EQ(pool.FreeCount(), 1u);
  {
    LockScope hold(*frame);  // a second holder keeps it out of the pool
    frame->Unlock();
    EXPECT_EQ(pool.FreeCount(), 1u);
  }  // the last release
  EXPECT_EQ(pool.FreeCount(), 2u);
  EXPECT_TRUE(frame->destinations.IsEmpty());
  EXPECT_EQ(pool.Misdelivered(), 0u);

  // Handed out again, it gets its destination anew and comes back again.
  Frame* first = pool.Acquire(stop);
  Frame* second = pool.Acquire(stop);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_TRUE(frame == first || frame == second);
  EXPECT_EQ(first->destinations.count, 1);
  EXPECT_EQ(second->destinations.count, 1);
  EXPECT_EQ(pool.FreeCount(), 0u);
  ASSERT_TRUE(stop.Set().IsOK());
  EXPECT_EQ(pool.Acquire(stop), nullptr);  // empty and stopped: no wait
  first->Unlock();
  second->Unlock();
  EXPECT_EQ(pool.FreeCount(), 2u);
}

struct StreamCase {
  const char* name;
  Fault fault;
  std::uint32_t frameSize;
  std::uint32_t producers;
  std::uint32_t consumers;
  std::uint64_t verified, lost, duplicated, corrupted;
};

std::ostream& operator<<(std::ostream& stream, const StreamCase& c) {
  return stream << c.name;
}

class PipelineTest : public ::testing::TestWithParam<StreamCase> {};

constexpr std::uint32_t kFrames = 64;

TEST_P(PipelineTest, AccountsForEveryFrame) {
  const StreamCase& c = GetParam();
  PipelineConfig config;
  config.frames = kFrames;
  config.frameSize = c.frameSize;
  config.producers = c.producers;
  config.consumers = c.consumers;
  config.fault = c.fault;
  const PipelineReport report = RunPipeline(config);
  ASSERT_EQ(report.setupError, "");
  EXPECT_EQ(report.verified, c.verified);
  EXPECT_EQ(report.lost, c.lost);
  EXPECT_EQ(report.duplicated, c.duplicated);
  EXPECT_EQ(report.corrupted, c.corrupted);
  EXPECT_EQ(report.payloadSize, c.frameSize);
  EXPECT_GT(report.poolSize, 0u);
  EXPECT_EQ(report.buffersBack, report.poolSize);
  EXPECT_TRUE(report.errors.empty()) << report.errors.front();
  EXPECT_EQ(report.Succeeded(), c.fault == Fault::kNone);
}

INSTANTIATE_TEST_SUITE_P(
    Streams, PipelineTest,
    ::testing::Values(
        StreamCase{"Intact", Fault::kNone, 4096, 2, 2, kFrames, 0, 0, 0},
        StreamCase{"IntactOddSize", Fault::kNone, 4097, 1, 1, kFrames, 0, 0, 0},
        StreamCase{"IntactSmallestFrames", Fault::kNone, 16, 4, 3, kFrames, 0,
                   0, 0},
        StreamCase{"Corrupted", Fault::kCorrupt, 4096, 2, 2, kFrames - 1, 1, 0,
                   1},
        // The default mask-and-compare leaves the last byte of an odd count
        // out; the consumer checks that byte itself.
        StreamCase{"CorruptedLastByteOfOddSize", Fault::kCorrupt, 4097, 2, 2,
                   kFrames - 1, 1, 0, 1},
        StreamCase{"Duplicated", Fault::kDuplicate, 4096, 2, 2, kFrames - 1, 1,
                   1, 0},
        StreamCase{"Dropped", Fault::kDrop, 4096, 2, 2, kFrames - 1, 1, 0, 0}),
    [](const ::testing::TestParamInfo<StreamCase>& info) {
      return info.param.name;
    });

TEST(PipelineSetupTest, RefusesAStreamWithoutThreadsOrFrames) {
  PipelineConfig config;
  config.consumers = 0;
  EXPECT_NE(RunPipeline(config).setupError, "");
  config.consumers = 1;
  config.frames = 0;
  EXPECT_NE(RunPipeline(config).setupError, "");
}

TEST(PipelineSetupTest, ReportsAPayloadOutsideItsRecord) {
  PipelineConfig config;
  config.frames = 1;
  config.frameSize = 8;
  const PipelineReport report = RunPipeline(config);
  EXPECT_NE(report.setupError.find(
                "INVALID_ARGUMENT: PayloadSize 8 is outside 16 to"),
            std::string::npos)
      << report.setupError;
  EXPECT_FALSE(report.Succeeded());
}

}  // namespace
}  // namespace kelvo
