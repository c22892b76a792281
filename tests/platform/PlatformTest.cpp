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
#if KELVOBASELIB_PLATFORM_LINUX
#include "platform/linux/RecursiveLock.h"
#endif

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

// Each answer is the processor's where the target builds for the feature,
// and false where it builds nothing for it.
TEST(PlatformProcessorTest, AnswersMatchTheProcessor) {
  struct FeatureCase {
    ProcessorFeature feature;
    bool built;
    bool (*processorHas)();
  };
  const FeatureCase cases[] = {
#if KELVOBASELIB_PROCESSOR_X86
    {ProcessorFeature::kSse2, KELVOBASELIB_HAVE_SSE2,
     [] { return __builtin_cpu_supports("sse2") != 0; }},
    {ProcessorFeature::kAvx2, KELVOBASELIB_HAVE_AVX2,
     [] { return __builtin_cpu_supports("avx2") != 0; }},
    {ProcessorFeature::kAvx512, KELVOBASELIB_HAVE_AVX512,
     [] {
       return __builtin_cpu_supports("avx512f") != 0 &&
              __builtin_cpu_supports("avx512bw") != 0;
     }},
#else
    {ProcessorFeature::kSse2, false, nullptr},
    {ProcessorFeature::kAvx2, false, nullptr},
    {ProcessorFeature::kAvx512, false, nullptr},
#endif
  };
#if KELVOBASELIB_PROCESSOR_X86
  __builtin_cpu_init();
#endif
  for (const FeatureCase& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.feature));
    EXPECT_EQ(ProcessorHas(c.feature), c.built && c.processorHas());
  }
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

#if KELVOBASELIB_PLATFORM_LINUX
// The owner may hold the lock kRecursiveLockMaxDepth times at once (the
// count is set there directly: taking it two billion times takes seconds);
// a checking build ends the process at one ownership more, by Enter or by
// TryEnter, instead of wrapping a count that would free the lock under its
// owner.
TEST_F(PlatformLockTest, TheOwnerHoldsUpToTheLimitOfOwnerships) {
  RecursiveLock* lock = reinterpret_cast<RecursiveLock*>(storage_);
  RecursiveLockEnter(storage_);
  lock->depth = kRecursiveLockMaxDepth - 1;
  RecursiveLockEnter(storage_);
  EXPECT_EQ(lock->depth, kRecursiveLockMaxDepth);
  EXPECT_FALSE(OtherThreadGetsIn());
#if KELVOBASELIB_CHECKED
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(RecursiveLockEnter(storage_), "limit of ownerships");
  EXPECT_DEATH((void)RecursiveLockTryEnter(storage_), "limit of ownerships");
#endif
  lock->depth = 1;
  RecursiveLockLeave(storage_);
  EXPECT_TRUE(OtherThreadGetsIn());
}
#endif

}  // namespace
}  // namespace platform_internal
}  // namespace KelvoBaseLib
