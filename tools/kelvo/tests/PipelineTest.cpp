// SPDX-License-Identifier: Apache-2.0
// The pipeline's pieces and its accounting of every frame.

#include <KelvoBaseLib/DispatcherObject.h>
#include <KelvoBaseLib/Lock.h>
#include <KelvoBaseLib/Result.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <future>
#include <ostream>

#include "FramePool.h"
#include "Pipeline.h"
#include "WaitableList.h"

namespace kelvo {

// The semaphore behind a list, and the free list of a pool: the tests bring
// a semaphore's count to its maximum, which streams reach only when takers
// without a count (TryTake) run ahead of the batches.
struct WaitableListTestPeer {
  static KelvoBaseLib::Semaphore& Counted(WaitableList& list) {
    return list.counted_;
  }
};
struct FramePoolTestPeer {
  static WaitableList& Free(FramePool& pool) { return pool.free_; }
};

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

TEST(WaitableListTest, PushAllAddsAllOrNothing) {
  WaitableList list(3);
  int items[4] = {};
  void* two[2] = {&items[0], &items[1]};
  void* more[2] = {&items[2], &items[3]};
  EXPECT_TRUE(list.PushAll(two, 2).IsOK());
  EXPECT_EQ(list.PushAll(more, 2).GetCode(), Result::STATE_ERROR);
  EXPECT_EQ(list.Count(), 2u);
  EXPECT_TRUE(list.PushAll(more, 1).IsOK());
  EXPECT_EQ(list.TryTake(), &items[0]);
  EXPECT_EQ(list.TryTake(), &items[1]);
  EXPECT_EQ(list.TryTake(), &items[2]);
  EXPECT_EQ(list.TryTake(), nullptr);
}

// Releases the list's semaphore until it refuses, at its maximum: how many
// releases it took.
int FillSemaphore(WaitableList& list) {
  int releases = 0;
  while (!WaitableListTestPeer::Counted(list).Release() && releases < 1000) {
    ++releases;
  }
  return releases;
}

struct FullSemaphoreCase {
  std::uint32_t batch;
  std::uint32_t pushed;  // a batch or more: the push releases the semaphore
};

std::ostream& operator<<(std::ostream& stream, const FullSemaphoreCase& c) {
  return stream << c.pushed << " items in batches of " << c.batch;
}

class FullSemaphoreTest : public ::testing::TestWithParam<FullSemaphoreCase> {};

// A push whose Release finds the semaphore at its maximum has still queued
// its items: it succeeds, and takers get every item in order.
TEST_P(FullSemaphoreTest, PushStillQueuesItsItems) {
  const FullSemaphoreCase& c = GetParam();
  WaitableList list(4, c.batch);
  ASSERT_TRUE(list.Status().IsOK());
  ASSERT_EQ(FillSemaphore(list), 4);  // the maximum is the capacity
  int items[4] = {};
  void* pushed[4] = {&items[0], &items[1], &items[2], &items[3]};
  EXPECT_TRUE(list.PushAll(pushed, c.pushed).IsOK());
  EXPECT_EQ(list.Count(), c.pushed);
  Event stop(true);
  void* taken[4] = {};
  std::uint32_t count = 0;
  while (count < c.pushed) {
    const std::uint32_t more = list.TakeUpTo(stop, taken + count, 4);
    ASSERT_NE(more, 0u);
    count += more;
  }
  for (std::uint32_t i = 0; i < c.pushed; ++i) EXPECT_EQ(taken[i], pushed[i]);
  EXPECT_EQ(list.Count(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Cases, FullSemaphoreTest,
                         ::testing::Values(FullSemaphoreCase{1, 1},
                                           FullSemaphoreCase{1, 3},
                                           FullSemaphoreCase{2, 2},
                                           FullSemaphoreCase{4, 4}));

// Takes on another thread, so that a count that never comes fails the test
// instead of hanging it: after `limit` the stop ends the wait.
class TakerThread {
 public:
  TakerThread(WaitableList& list, std::uint32_t most)
      : stop_(true), taken_(std::async(std::launch::async, [this, &list, most] {
          return list.TakeUpTo(stop_, items_, most);
        })) {}
  ~TakerThread() { (void)Finish(std::chrono::seconds(0)); }

  bool Returned(std::chrono::milliseconds within) {
    return taken_.wait_for(within) == std::future_status::ready;
  }
  // How many it took; 0 when it had to be stopped.
  std::uint32_t Finish(std::chrono::seconds limit = std::chrono::seconds(5)) {
    if (!taken_.valid()) return count_;
    if (!Returned(limit)) (void)stop_.Set();
    count_ = taken_.get();
    return count_;
  }
  void* Item(std::uint32_t i) const { return items_[i]; }

 private:
  Event stop_;
  void* items_[8] = {};
  std::future<std::uint32_t> taken_;
  std::uint32_t count_ = 0;
};

// A taker waits for a whole batch, then takes what is there; one that leaves
// a batch behind passes its count on, so that the next taker gets it.
TEST(WaitableListTest, TakersWaitForAWholeBatch) {
  for (std::uint32_t batch : {2u, 3u}) {
    SCOPED_TRACE(batch);
    WaitableList list(8, batch);
    ASSERT_EQ(list.Batch(), batch);
    int items[8] = {};
    for (std::uint32_t i = 0; i + 1 < batch; ++i) {
      ASSERT_TRUE(list.Push(&items[i]).IsOK());
    }
    {
      TakerThread taker(list, 8);
      // What must not happen: a wake-up before the batch is whole.
      EXPECT_FALSE(taker.Returned(std::chrono::milliseconds(50)));
      ASSERT_TRUE(list.Push(&items[batch - 1]).IsOK());
      ASSERT_EQ(taker.Finish(), batch);
      for (std::uint32_t i = 0; i < batch; ++i) {
        EXPECT_EQ(taker.Item(i), &items[i]);
      }
    }
    // Two batches at once, a taker of one batch: the second stays takeable.
    void* twice[6] = {};
    for (std::uint32_t i = 0; i < 2 * batch; ++i) twice[i] = &items[i];
    ASSERT_TRUE(list.PushAll(twice, 2 * batch).IsOK());
    for (int round = 0; round < 2; ++round) {
      TakerThread taker(list, batch);
      ASSERT_EQ(taker.Finish(), batch);
      EXPECT_EQ(taker.Item(0), twice[round * batch]);
    }
    EXPECT_EQ(list.Count(), 0u);
  }
}

TEST(FramePoolTest, AcquiresABatchUnderOneWait) {
  FramePool pool(4, 64, 2);
  ASSERT_TRUE(pool.Status().IsOK());
  Event stop(true);
  Frame* frames[FramePool::kMostAcquired] = {};
  ASSERT_EQ(pool.AcquireUpTo(stop, frames, 3), 3u);
  EXPECT_EQ(pool.FreeCount(), 1u);
  for (std::uint32_t i = 0; i < 3; ++i) {
    ASSERT_NE(frames[i], nullptr);
    EXPECT_EQ(frames[i]->destinations.count, 1);  // each its way back
  }
  for (std::uint32_t i = 0; i < 3; ++i) frames[i]->Unlock();
  EXPECT_EQ(pool.FreeCount(), 4u);
  EXPECT_EQ(pool.Misdelivered(), 0u);
  // Back to a whole batch and more: the next wait succeeds at once.
  ASSERT_EQ(pool.AcquireUpTo(stop, frames, 4), 4u);
  for (std::uint32_t i = 0; i < 4; ++i) frames[i]->Unlock();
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

// A last release whose push back finds the free list's semaphore at its
// maximum: the frame is back in the pool, counted once, and handed out again.
TEST(FramePoolTest, LastReleaseAtTheSemaphoresMaximumBringsTheFrameBack) {
  FramePool pool(2, 64);
  ASSERT_TRUE(pool.Status().IsOK());
  Event stop(true);
  Frame* first = pool.Acquire(stop);
  Frame* second = pool.Acquire(stop);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  ASSERT_EQ(FillSemaphore(FramePoolTestPeer::Free(pool)), 2);
  first->Unlock();  // into an empty list: its push releases the semaphore
  EXPECT_EQ(pool.Misdelivered(), 0u);
  EXPECT_EQ(pool.FreeCount(), 1u);
  EXPECT_EQ(pool.Acquire(stop), first);
  first->Unlock();
  second->Unlock();
  EXPECT_EQ(pool.FreeCount(), 2u);
  EXPECT_EQ(pool.Misdelivered(), 0u);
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
