// SPDX-License-Identifier: Apache-2.0
// The platform layer on each target: the same contract from the Win32
// backend (under Wine for the cross build) and from the Linux one. The
// re-entrant lock's blocking paths are covered through Gate
// (tests/sync/GateTest.cpp); this covers what Gate does not reach.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <thread>

#include "platform/Config.h"
#include "platform/Platform.h"

namespace KelvoBaseLib {
namespace platform_internal {
namespace {

using namespace std::chrono_literals;

TEST(PlatformClockTest, TicksNeverGoBackAndAdvanceAcrossASleep) {
  const std::uint64_t start = MonotonicTicks();
  std::uint64_t previous = start;
  for (int i = 0; i < 100000; ++i) {
    const std::uint64_t now = MonotonicTicks();
    ASSERT_GE(now, previous) << "reading " << i;
    previous = now;
  }
  std::this_thread::sleep_for(20ms);
  EXPECT_GT(MonotonicTicks(), previous);
  EXPECT_GT(previous, 0u);
}

// Readings taken on other threads belong to the same clock.
TEST(PlatformClockTest, TicksReadOnAnotherThreadFollowEarlierOnes) {
  const std::uint64_t before = MonotonicTicks();
  std::uint64_t there = 0;
  std::thread([&] { there = MonotonicTicks(); }).join();
  EXPECT_GE(there, before);
  EXPECT_GE(MonotonicTicks(), there);
}

TEST(PlatformProcessorTest, Sse2AnswerMatchesTheProcessor) {
#if KELVOBASELIB_HAVE_SSE2
  __builtin_cpu_init();
  EXPECT_EQ(ProcessorHasSse2(), __builtin_cpu_supports("sse2") != 0);
#else
  EXPECT_FALSE(ProcessorHasSse2());
#endif
}

class PlatformLockTest : public ::testing::Test {
 protected:
  PlatformLockTest() { RecursiveLockInit(storage_); }
  ~PlatformLockTest() override { RecursiveLockDestroy(storage_); }

  // TryEnter from a thread of its own, which leaves again when it got in.
  bool OtherThreadGetsIn() {
    bool entered = false;
    std::thread([&] {
      entered = RecursiveLockTryEnter(storage_);
      if (entered) RecursiveLockLeave(storage_);
    }).join();
    return entered;
  }

  alignas(kRecursiveLockAlignment) unsigned char storage_[kRecursiveLockSize];
};

TEST_F(PlatformLockTest, TryEnterTakesAFreeLock) {
  ASSERT_TRUE(RecursiveLockTryEnter(storage_));
  EXPECT_FALSE(OtherThreadGetsIn());
  RecursiveLockLeave(storage_);
  EXPECT_TRUE(OtherThreadGetsIn());
}

// The owner's TryEnter re-enters and counts like Enter: the lock stays
// taken until as many Leave calls.
TEST_F(PlatformLockTest, OwnersTryEnterCountsOneMoreOwnership) {
  RecursiveLockEnter(storage_);
  ASSERT_TRUE(RecursiveLockTryEnter(storage_));
  RecursiveLockLeave(storage_);
  EXPECT_FALSE(OtherThreadGetsIn());
  RecursiveLockLeave(storage_);
  EXPECT_TRUE(OtherThreadGetsIn());
}

}  // namespace
}  // namespace platform_internal
}  // namespace KelvoBaseLib
