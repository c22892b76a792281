// SPDX-License-Identifier: Apache-2.0
#include <KelvoBaseLib/DispatcherObject.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "WaitSupport.h"

namespace KelvoBaseLib {
namespace {

using kelvo_test::Eventually;
using kelvo_test::kReleaseMs;
using kelvo_test::Waiters;
using namespace std::chrono_literals;

// One call on an event and the code it must return. Waits here never block:
// kWait is only used on a set event.
enum class EventOp { kSet, kReset, kWaitNow, kWait };

struct EventStep {
  EventOp op;
  Result::Code expected;
};

struct EventCase {
  const char* name;
  bool manualReset;
  std::vector<EventStep> steps;
};

// A printer of its own: gtest would dump the raw bytes, padding included.
void PrintTo(const EventCase& c, std::ostream* os) { *os << c.name; }

class EventSequence : public ::testing::TestWithParam<EventCase> {};

TEST_P(EventSequence, EachCallReturnsItsCode) {
  const EventCase& c = GetParam();
  Event event(c.manualReset);
  for (std::size_t i = 0; i < c.steps.size(); ++i) {
    const EventStep& step = c.steps[i];
    Result result;
    switch (step.op) {
      case EventOp::kSet:
        result = event.Set();
        break;
      case EventOp::kReset:
        result = event.Reset();
        break;
      case EventOp::kWaitNow:
        result = event.Wait_ms(0);
        break;
      case EventOp::kWait:
        result = event.Wait();
        break;
    }
    EXPECT_EQ(result.GetCode(), static_cast<unsigned long>(step.expected))
        << "step " << i;
    EXPECT_EQ(result.GetDescription(), nullptr) << "step " << i;
  }
}

constexpr EventOp kSet = EventOp::kSet;
constexpr EventOp kReset = EventOp::kReset;
constexpr EventOp kWaitNow = EventOp::kWaitNow;
constexpr EventOp kWait = EventOp::kWait;
constexpr Result::Code OK = Result::OK;
constexpr Result::Code TIMEOUT = Result::TIMEOUT;

INSTANTIATE_TEST_SUITE_P(
    Cases, EventSequence,
    ::testing::Values(
        EventCase{"AutoStartsUnset", false, {{kWaitNow, TIMEOUT}}},
        EventCase{"AutoOneSetOneWait",
                  false,
                  {{kSet, OK}, {kWaitNow, OK}, {kWaitNow, TIMEOUT}}},
        EventCase{
            "AutoSetOnSetChangesNothing",
            false,
            {{kSet, OK}, {kSet, OK}, {kWaitNow, OK}, {kWaitNow, TIMEOUT}}},
        EventCase{"AutoResetTakesTheSignal",
                  false,
                  {{kSet, OK}, {kReset, OK}, {kWaitNow, TIMEOUT}}},
        EventCase{"AutoWaitOnSetEventTakesIt",
                  false,
                  {{kSet, OK},
                   {kWait, OK},
                   {kWaitNow, TIMEOUT},
                   {kSet, OK},
                   {kWaitNow, OK}}},
        EventCase{"ManualStartsUnset", true, {{kWaitNow, TIMEOUT}}},
        EventCase{"ManualStaysSetUntilReset",
                  true,
                  {{kSet, OK},
                   {kWaitNow, OK},
                   {kWaitNow, OK},
                   {kWait, OK},
                   {kReset, OK},
                   {kWaitNow, TIMEOUT}}},
        EventCase{"ManualSetOnSetChangesNothing",
                  true,
                  {{kSet, OK},
                   {kSet, OK},
                   {kWaitNow, OK},
                   {kReset, OK},
                   {kWaitNow, TIMEOUT},
                   {kSet, OK},
                   {kWait, OK}}},
        EventCase{"ResetOnUnsetSucceeds",
                  true,
                  {{kReset, OK}, {kReset, OK}, {kWaitNow, TIMEOUT}}}),
    kelvo_test::CaseName<EventCase>);

constexpr int kWaiterCount = 8;

// The waiters are asleep when the Set comes, and it is the Set that must
// wake them all: a waiter it left asleep would notice the event only when
// its timeout ran out, and is not counted as released.
TEST(EventThreadsTest, OneSetOfAManualEventReleasesEveryWaiter) {
  Event event(true);
  Waiters waiters(event, kWaiterCount, kReleaseMs);
  std::this_thread::sleep_for(20ms);
  EXPECT_EQ(waiters.Finished(), 0) << "released before the Set";
  ASSERT_TRUE(waiters.AllBlocked());
  ASSERT_TRUE(event.Set().IsOK());
  waiters.Join();
  EXPECT_EQ(waiters.Succeeded(), kWaiterCount);
  EXPECT_EQ(waiters.Released(), kWaiterCount) << "left asleep by the Set";
  EXPECT_TRUE(event.Wait_ms(0).IsOK()) << "the event stays set";
}

TEST(EventThreadsTest, EachSetOfAnAutoEventReleasesExactlyOneWaiter) {
  Event event(false);
  Waiters waiters(event, kWaiterCount, kReleaseMs);
  for (int released = 1; released <= kWaiterCount; ++released) {
    ASSERT_TRUE(event.Set().IsOK());
    ASSERT_TRUE(Eventually([&] { return waiters.Succeeded() >= released; }));
    // A second waiter let through by the same Set would show up here.
    std::this_thread::sleep_for(2ms);
    EXPECT_EQ(waiters.Succeeded(), released);
  }
  waiters.Join();
  EXPECT_EQ(waiters.Succeeded(), kWaiterCount);
  EXPECT_EQ(waiters.Released(), kWaiterCount) << "a Set woke nobody";
  EXPECT_FALSE(event.Wait_ms(0).IsOK()) << "every Set was taken";
}

// Sets that follow each other faster than the woken threads run: each one
// still goes to a waiter of its own, and none is left in the event.
TEST(EventThreadsTest, BackToBackSetsOfAnAutoEventReleaseAsManyBlockedWaiters) {
  if (!kelvo_test::CanSeeBlockedThreads()) {
    GTEST_SKIP() << "cannot tell when the waiters are blocked here";
  }
  Event event(false);
  Waiters waiters(event, kWaiterCount, kReleaseMs);
  ASSERT_TRUE(waiters.AllBlocked());
  constexpr int kSets = kWaiterCount / 2;
  for (int i = 0; i < kSets; ++i) ASSERT_TRUE(event.Set().IsOK());
  ASSERT_TRUE(Eventually([&] { return waiters.Succeeded() >= kSets; }));
  std::this_thread::sleep_for(20ms);
  EXPECT_EQ(waiters.Succeeded(), kSets);
  EXPECT_FALSE(event.Wait_ms(0).IsOK()) << "every Set went to a waiter";
  // The rest are still waiting and are released the same way.
  for (int i = kSets; i < kWaiterCount; ++i) ASSERT_TRUE(event.Set().IsOK());
  waiters.Join();
  EXPECT_EQ(waiters.Succeeded(), kWaiterCount);
  EXPECT_EQ(waiters.Released(), kWaiterCount) << "a Set woke nobody";
}

// A Set that is reset at once still releases everyone who was waiting.
TEST(EventThreadsTest, SetAndResetOfAManualEventReleasesTheBlockedWaiters) {
  if (!kelvo_test::CanSeeBlockedThreads()) {
    GTEST_SKIP() << "cannot tell when the waiters are blocked here";
  }
  Event event(true);
  Waiters waiters(event, kWaiterCount, kReleaseMs);
  ASSERT_TRUE(waiters.AllBlocked());
  ASSERT_TRUE(event.Set().IsOK());
  ASSERT_TRUE(event.Reset().IsOK());
  waiters.Join();
  EXPECT_EQ(waiters.Succeeded(), kWaiterCount);
  EXPECT_EQ(waiters.Released(), kWaiterCount) << "left asleep by the Set";
  EXPECT_FALSE(event.Wait_ms(0).IsOK());
}

// A Reset of an event that is not set, while threads are blocked on it,
// changes nothing for them: the next Set still goes to them (one per Set,
// or all), not into the event where only a later wait would find it.
TEST(EventThreadsTest, AResetWhileThreadsAreBlockedKeepsThemWaiting) {
  if (!kelvo_test::CanSeeBlockedThreads()) {
    GTEST_SKIP() << "cannot tell when the waiters are blocked here";
  }
  for (bool manual : {false, true}) {
    Event event(manual);
    Waiters waiters(event, 3, kReleaseMs);
    ASSERT_TRUE(waiters.AllBlocked());
    ASSERT_TRUE(event.Reset().IsOK());
    ASSERT_TRUE(event.Set().IsOK());
    if (!manual) {
      ASSERT_TRUE(Eventually([&] { return waiters.Succeeded() >= 1; }));
      ASSERT_TRUE(event.Reset().IsOK());
      ASSERT_TRUE(event.Set().IsOK());
      ASSERT_TRUE(Eventually([&] { return waiters.Succeeded() >= 2; }));
      ASSERT_TRUE(event.Set().IsOK());
    }
    waiters.Join();
    EXPECT_EQ(waiters.Released(), 3) << (manual ? "manual" : "automatic");
    EXPECT_EQ(event.Wait_ms(0).IsOK(), manual) << "the signals went elsewhere";
  }
}

// Two threads hand a plain value back and forth through two automatic-reset
// events. Any lost or doubled signal breaks the alternation, and a missing
// ordering guarantee shows as a data race under ThreadSanitizer. A wait that
// succeeds only once its timeout has run out (a Set that woke nobody) ends
// the exchange as a failure.
bool ReleasedBySet(Event& event) {
  const auto start = std::chrono::steady_clock::now();
  const bool ok = event.Wait_ms(kReleaseMs).IsOK();
  return ok && std::chrono::steady_clock::now() - start <
                   std::chrono::milliseconds(kReleaseMs);
}

TEST(EventThreadsTest, PingPongHandsDataOverInOrder) {
  constexpr int kRounds = 20000;
  Event ping(false);
  Event pong(false);
  int sent = 0;   // written before ping, read after it
  int echo = -1;  // written before pong, read after it
  std::atomic<int> echoFailures{0};
  std::thread echoer([&] {
    for (int i = 0; i < kRounds; ++i) {
      if (!ReleasedBySet(ping)) {
        ++echoFailures;
        (void)pong.Set();  // let the other side stop too
        return;
      }
      echo = sent;
      (void)pong.Set();
    }
  });
  int mismatches = 0;
  for (int i = 0; i < kRounds; ++i) {
    sent = i;
    ASSERT_TRUE(ping.Set().IsOK());
    if (!ReleasedBySet(pong)) {
      ADD_FAILURE() << "no answer in round " << i;
      break;
    }
    if (echo != i) ++mismatches;
  }
  echoer.join();
  EXPECT_EQ(echoFailures.load(), 0);
  EXPECT_EQ(mismatches, 0);
  EXPECT_FALSE(ping.Wait_ms(0).IsOK());
  EXPECT_FALSE(pong.Wait_ms(0).IsOK());
}

}  // namespace
}  // namespace KelvoBaseLib
