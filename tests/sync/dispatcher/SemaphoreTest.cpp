// SPDX-License-Identifier: Apache-2.0
#include <KelvoBaseLib/DispatcherObject.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <limits>
#include <thread>
#include <vector>

#include "WaitSupport.h"

namespace KelvoBaseLib {
namespace {

using kelvo_test::Eventually;
using kelvo_test::kPatientMs;
using kelvo_test::kReleaseMs;
using kelvo_test::Waiters;
using namespace std::chrono_literals;

// One call on a semaphore and what it must give.
enum class SemaphoreOp {
  kTake,       // Wait_ms(0) gives OK
  kEmpty,      // Wait_ms(0) gives TIMEOUT
  kTakeWait,   // Wait() gives OK (never blocks here: the count is above 0)
  kWaitFails,  // Wait() gives TIMEOUT at once (no semaphore was created)
  kRaise,      // Release() gives false: the count went up
  kFull,       // Release() gives true: it failed
};

// The steps of a case run in order on one semaphore, so each expected outcome depends on the count
// the earlier steps left behind.
struct SemaphoreCase {
  const char* name;
  std::int32_t initial;
  std::int32_t maximum;
  std::vector<SemaphoreOp> steps;
};

class SemaphoreSequence : public ::testing::TestWithParam<SemaphoreCase> {};

// Plays one row of the tables below. The step number in each message tells repeated operations of
// the same row apart.
TEST_P(SemaphoreSequence, EachCallGivesItsOutcome) {
  const SemaphoreCase& c = GetParam();
  // The constructor reports nothing to the test, so a pair of values that gives no semaphore shows
  // only in what the later calls return.
  Semaphore semaphore(c.initial, c.maximum);
  for (std::size_t i = 0; i < c.steps.size(); ++i) {
    switch (c.steps[i]) {
      case SemaphoreOp::kTake:
        EXPECT_EQ(semaphore.Wait_ms(0).GetCode(), Result::OK) << "step " << i;
        break;
      case SemaphoreOp::kEmpty:
        EXPECT_EQ(semaphore.Wait_ms(0).GetCode(), Result::TIMEOUT)
            << "step " << i;
        break;
      case SemaphoreOp::kTakeWait:
        EXPECT_EQ(semaphore.Wait().GetCode(), Result::OK) << "step " << i;
        break;
      // The result code alone would not tell an immediate failure from a wait that blocked first
      // and then gave TIMEOUT, so the elapsed time is checked too. Ten seconds leaves ample room
      // for a slow machine.
      case SemaphoreOp::kWaitFails: {
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(semaphore.Wait().GetCode(), Result::TIMEOUT) << "step " << i;
        EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
        break;
      }
      case SemaphoreOp::kRaise:
        // Release() returns true on failure, the reverse of IsOK() on a wait, hence EXPECT_FALSE
        // for a count that went up.
        EXPECT_FALSE(semaphore.Release()) << "step " << i;
        break;
      case SemaphoreOp::kFull:
        EXPECT_TRUE(semaphore.Release()) << "step " << i;
        break;
    }
  }
}

constexpr SemaphoreOp kTake = SemaphoreOp::kTake;
constexpr SemaphoreOp kEmpty = SemaphoreOp::kEmpty;
constexpr SemaphoreOp kTakeWait = SemaphoreOp::kTakeWait;
constexpr SemaphoreOp kWaitFails = SemaphoreOp::kWaitFails;
constexpr SemaphoreOp kRaise = SemaphoreOp::kRaise;
constexpr SemaphoreOp kFull = SemaphoreOp::kFull;
// At this count a further Release must be refused, not wrap to a negative number.
// FullAtLargestMaximum checks that, then takes one and raises it back to the top.
constexpr std::int32_t kMax32 = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kMin32 = std::numeric_limits<std::int32_t>::min();

// In OneOfOneIsFull the count starts at 1: kFull leaves it at 1, kTake brings it to 0, kEmpty
// finds nothing, kRaise makes it 1 again, the second kFull is refused, kTakeWait takes it back to
// 0 and the last kEmpty confirms that.
INSTANTIATE_TEST_SUITE_P(
    Created, SemaphoreSequence,
    ::testing::Values(
        SemaphoreCase{"ZeroOfOne", 0, 1, {kEmpty, kRaise, kTake, kEmpty}},
        SemaphoreCase{"OneOfOneIsFull",
                      1,
                      1,
                      {kFull, kTake, kEmpty, kRaise, kFull, kTakeWait, kEmpty}},
        SemaphoreCase{"ThreeOfThree",
                      3,
                      3,
                      {kFull, kTake, kTakeWait, kTake, kEmpty, kRaise, kTake}},
        SemaphoreCase{"LargestMaximum",
                      0,
                      kMax32,
                      {kRaise, kRaise, kRaise, kTake, kTake, kTake, kEmpty}},
        SemaphoreCase{"FullAtLargestMaximum",
                      kMax32,
                      kMax32,
                      {kFull, kTake, kRaise, kFull}}),
    kelvo_test::CaseName<SemaphoreCase>);

// The platform creates none of these; every call fails, and destruction
// ends normally.
INSTANTIATE_TEST_SUITE_P(
    NotCreated, SemaphoreSequence,
    ::testing::Values(
        SemaphoreCase{"InitialAboveMaximum", 2, 1, {kWaitFails, kEmpty, kFull}},
        SemaphoreCase{"ZeroMaximum", 0, 0, {kWaitFails, kFull, kEmpty}},
        SemaphoreCase{"NegativeInitial", -1, 1, {kWaitFails, kFull, kEmpty}},
        SemaphoreCase{"NegativeMaximum", -1, -1, {kFull, kWaitFails}},
        SemaphoreCase{"SmallestValues", kMin32, kMin32, {kFull, kWaitFails}},
        SemaphoreCase{"InitialAboveLargestMaximum",
                      kMax32,
                      kMax32 - 1,
                      {kFull, kWaitFails}}),
    kelvo_test::CaseName<SemaphoreCase>);

TEST(SemaphoreThreadsTest, EachReleaseLetsOneBlockedWaiterThrough) {
  constexpr int kWaiterCount = 8;
  constexpr int kFirst = 3;
  // The maximum equals the number of waiters, so all 8 releases fit even if no waiter has taken a
  // count yet.
  Semaphore semaphore(0, kWaiterCount);
  Waiters waiters(semaphore, kWaiterCount, kReleaseMs);
  // Releases add up in the count, so this holds whether or not the waiters
  // have reached their waits yet.
  for (int i = 0; i < kFirst; ++i) ASSERT_FALSE(semaphore.Release());
  ASSERT_TRUE(Eventually([&] { return waiters.Succeeded() >= kFirst; }));
  // Reaching 3 does not prove that it stops there. The pause gives a wrongly released fourth
  // waiter time to show up before the exact check.
  std::this_thread::sleep_for(20ms);
  EXPECT_EQ(waiters.Succeeded(), kFirst);
  for (int i = kFirst; i < kWaiterCount; ++i) ASSERT_FALSE(semaphore.Release());
  waiters.Join();
  EXPECT_EQ(waiters.Succeeded(), kWaiterCount);
  // Succeeded() alone would also count a waiter that got its count only when its timeout ran out;
  // Released() leaves such a waiter out.
  EXPECT_EQ(waiters.Released(), kWaiterCount) << "a Release woke nobody";
  EXPECT_FALSE(semaphore.Wait_ms(0).IsOK());
}

// Producers release into a small semaphore, retrying while it is full;
// consumers take. Every count raised is taken exactly once.
TEST(SemaphoreThreadsTest, ProducersAndConsumersConserveTheCount) {
  constexpr int kThreadsEach = 3;
  constexpr int kPerThread = 3000;
  // A maximum far below the 9000 releases makes producers run into a full semaphore, so the
  // refusal path is exercised under contention as well.
  constexpr std::int32_t kMaximum = 4;
  Semaphore semaphore(0, kMaximum);
  std::atomic<int> raised{0};
  std::atomic<int> taken{0};
  std::atomic<int> waitFailures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreadsEach; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < kPerThread; ++i) {
        while (semaphore.Release()) std::this_thread::yield();
        // Counted only after a Release that succeeded, so refused attempts do not add to the
        // total. A consumer may already have taken that count, which is why the totals are
        // compared only after the joins.
        ++raised;
      }
    });
    threads.emplace_back([&] {
      for (int i = 0; i < kPerThread; ++i) {
        // The timeout lets a lost count show up as a wait failure instead of leaving this consumer
        // blocked for good.
        if (semaphore.Wait_ms(kPatientMs).IsOK()) {
          ++taken;
        } else {
          ++waitFailures;
        }
      }
    });
  }
  // The threads use the semaphore and the counters by reference, so they must all end before the
  // totals are read and before those locals go away.
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(waitFailures.load(), 0);
  EXPECT_EQ(raised.load(), kThreadsEach * kPerThread);
  EXPECT_EQ(taken.load(), kThreadsEach * kPerThread);
  EXPECT_FALSE(semaphore.Wait_ms(0).IsOK()) << "a count was left over";
  // Back to empty, the semaphore still holds its full range.
  for (std::int32_t i = 0; i < kMaximum; ++i) EXPECT_FALSE(semaphore.Release());
  // The loop above raised the count from 0 to 4, so this fifth Release must be refused.
  EXPECT_TRUE(semaphore.Release());
}

}  // namespace
}  // namespace KelvoBaseLib
