// SPDX-License-Identifier: Apache-2.0
#include <KelvoBaseLib/DispatcherObject.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "WaitSupport.h"

#if !defined(_WIN32)
#include <pthread.h>
#include <signal.h>
#include <time.h>
#endif

namespace KelvoBaseLib {
namespace {

using namespace std::chrono_literals;
using kelvo_test::Eventually;
using Clock = std::chrono::steady_clock;

// A subclass that never stores a handle: the base on its own, as after a
// failed creation.
class Handleless : public DispatcherObject {};

// Records how the base's Wait calls Wait_ms.
class RecordingWait : public DispatcherObject {
 public:
  Result Wait_ms(std::uint32_t timeout_ms) override {
    lastTimeout = timeout_ms;
    ++calls;
    return Result(Result::BUSY);
  }
  std::uint32_t lastTimeout = 0;
  int calls = 0;
};

TEST(DispatcherObjectTest, WithoutAHandleEveryWaitFailsAtOnce) {
  const auto start = Clock::now();
  {
    Handleless object;
    EXPECT_EQ(object.Wait().GetCode(), Result::TIMEOUT);
    EXPECT_EQ(object.Wait_ms(0).GetCode(), Result::TIMEOUT);
    EXPECT_EQ(object.Wait_ms(100000).GetCode(), Result::TIMEOUT);
  }  // and its destruction, closing null, ends normally
  EXPECT_LT(Clock::now() - start, 10s);
}

TEST(DispatcherObjectTest, WaitIsTheDynamicTypesWaitWithoutLimit) {
  RecordingWait recording;
  DispatcherObject& base = recording;
  EXPECT_EQ(base.Wait().GetCode(), Result::BUSY);
  EXPECT_EQ(recording.calls, 1);
  EXPECT_EQ(recording.lastTimeout, 0xFFFFFFFFu);
}

// WaitFor is Wait_ms of the dynamic type for the duration in milliseconds,
// rounded up (WaitForTest.cpp has the rounding).
TEST(DispatcherObjectTest, WaitForIsTheDynamicTypesWaitMs) {
  RecordingWait recording;
  DispatcherObject& base = recording;
  EXPECT_EQ(base.WaitFor(1500us).GetCode(), Result::BUSY);
  EXPECT_EQ(recording.lastTimeout, 2u);
  EXPECT_EQ(base.WaitFor(-3s).GetCode(), Result::BUSY);
  EXPECT_EQ(recording.lastTimeout, 0u);
  EXPECT_EQ(base.WaitFor(std::chrono::hours(24 * 365)).GetCode(), Result::BUSY);
  EXPECT_EQ(recording.lastTimeout, 0xFFFFFFFFu);
  EXPECT_EQ(recording.calls, 3);
}

TEST(DispatcherObjectTest, DestroyedThroughTheBase) {
  std::unique_ptr<DispatcherObject> event(new Event(true));
  std::unique_ptr<DispatcherObject> semaphore(new Semaphore(1, 1));
  EXPECT_TRUE(semaphore->Wait().IsOK());
  EXPECT_FALSE(event->Wait_ms(0).IsOK());
}

// The three kinds of waitable object, each made unsignalled, with the call
// that signals it once.
struct Waitable {
  const char* name;
  std::unique_ptr<DispatcherObject> (*make)();
  bool (*signal)(DispatcherObject&);  // true when the call succeeded
};

template <bool manualReset>
std::unique_ptr<DispatcherObject> MakeEvent() {
  return std::unique_ptr<DispatcherObject>(new Event(manualReset));
}
std::unique_ptr<DispatcherObject> MakeSemaphore() {
  return std::unique_ptr<DispatcherObject>(new Semaphore(0, 1));
}
bool SignalEvent(DispatcherObject& event) {
  return static_cast<Event&>(event).Set().IsOK();
}
bool SignalSemaphore(DispatcherObject& semaphore) {
  return !static_cast<Semaphore&>(semaphore).Release();
}

const Waitable kWaitables[] = {
    {"AutoResetEvent", MakeEvent<false>, SignalEvent},
    {"ManualResetEvent", MakeEvent<true>, SignalEvent},
    {"Semaphore", MakeSemaphore, SignalSemaphore},
};

auto EveryWaitable() {
  return ::testing::Values(&kWaitables[0], &kWaitables[1], &kWaitables[2]);
}

void PrintTo(const Waitable* waitable, std::ostream* out) {
  *out << waitable->name;
}

std::string WaitableName(
    const ::testing::TestParamInfo<const Waitable*>& info) {
  return info.param->name;
}

class TimedWait : public ::testing::TestWithParam<const Waitable*> {};

TEST_P(TimedWait, RunsOutNoEarlierThanItsTimeout) {
  const std::unique_ptr<DispatcherObject> object = GetParam()->make();
  const auto start = Clock::now();
  EXPECT_EQ(object->Wait_ms(50).GetCode(), Result::TIMEOUT);
  const auto elapsed = Clock::now() - start;
  EXPECT_GE(elapsed, 50ms);
  EXPECT_LT(elapsed, 30s);
}

// Not much later either: the bound is generous (a loaded machine may wake a
// thread late), yet a wait that ends about a timeout late fails all three
// attempts.
TEST_P(TimedWait, RunsOutSoonAfterItsTimeout) {
  const std::unique_ptr<DispatcherObject> object = GetParam()->make();
  Clock::duration best = Clock::duration::max();
  for (int attempt = 0; attempt < 3; ++attempt) {
    const auto start = Clock::now();
    EXPECT_EQ(object->Wait_ms(200).GetCode(), Result::TIMEOUT);
    const auto elapsed = Clock::now() - start;
    if (elapsed < best) best = elapsed;
  }
  EXPECT_LT(best, 350ms);
}

// A signal after waits that timed out is kept for the next wait: the
// timed-out waiters left nothing behind that would take it, or keep the
// signaller looking for them.
TEST_P(TimedWait, ASignalAfterTimedOutWaitsIsKept) {
  std::unique_ptr<DispatcherObject> object = GetParam()->make();
  {
    kelvo_test::Waiters timedOut(*object, 3, 30);
    timedOut.Join();
    EXPECT_EQ(timedOut.Succeeded(), 0);
  }
  EXPECT_FALSE(object->Wait_ms(30).IsOK());
  std::atomic<bool> signalled{false};
  std::thread signaller([&] { signalled = GetParam()->signal(*object); });
  const bool returned = Eventually([&] { return signalled.load(); }, 10s);
  if (!returned) {
    signaller.detach();  // it never returns; the object it uses is leaked
    (void)object.release();
    FAIL() << "the signal after the timed-out waits did not return";
  }
  signaller.join();
  EXPECT_TRUE(object->Wait_ms(0).IsOK());
}

TEST_P(TimedWait, ZeroTestsAndReturnsAtOnce) {
  const std::unique_ptr<DispatcherObject> object = GetParam()->make();
  const auto start = Clock::now();
  EXPECT_EQ(object->Wait_ms(0).GetCode(), Result::TIMEOUT);
  EXPECT_LT(Clock::now() - start, 10s);
  ASSERT_TRUE(GetParam()->signal(*object));
  EXPECT_EQ(object->Wait_ms(0).GetCode(), Result::OK);
}

TEST_P(TimedWait, ASignalFromAnotherThreadEndsABlockedWait) {
  const std::unique_ptr<DispatcherObject> object = GetParam()->make();
  std::atomic<bool> signalled{false};
  std::thread signaller([&] {
    std::this_thread::sleep_for(20ms);
    signalled = true;
    EXPECT_TRUE(GetParam()->signal(*object));
  });
  EXPECT_EQ(object->Wait().GetCode(), Result::OK);
  EXPECT_TRUE(signalled.load()) << "returned before the signal";
  signaller.join();
}

#if !defined(_WIN32)
void IgnoreSignal(int) {}

// Signals interrupt the sleeping waiter over and over. The wait must neither
// end early nor start its timeout again after each interruption (which,
// with interruptions this frequent, would never let it end).
TEST_P(TimedWait, InterruptionsNeitherShortenNorExtendIt) {
  struct sigaction action = {};
  struct sigaction previous = {};
  action.sa_handler = IgnoreSignal;  // no SA_RESTART: the futex wait returns
  sigemptyset(&action.sa_mask);
  ASSERT_EQ(sigaction(SIGUSR1, &action, &previous), 0);

  const std::unique_ptr<DispatcherObject> object = GetParam()->make();
  std::atomic<bool> done{false};
  Result outcome;
  Clock::duration elapsed{};
  std::thread waiter([&] {
    const auto start = Clock::now();
    outcome = object->Wait_ms(200);
    elapsed = Clock::now() - start;
    done = true;
  });
  const auto limit = Clock::now() + 20s;
  while (!done && Clock::now() < limit) {
    pthread_kill(waiter.native_handle(), SIGUSR1);
    std::this_thread::sleep_for(5ms);
  }
  const bool ended = done.load();
  if (!ended) {
    EXPECT_TRUE(GetParam()->signal(*object));  // let it go
  }
  waiter.join();
  sigaction(SIGUSR1, &previous, nullptr);

  EXPECT_TRUE(ended) << "the wait was extended by the interruptions";
  EXPECT_EQ(outcome.GetCode(), Result::TIMEOUT);
  EXPECT_GE(elapsed, 200ms);
}
#endif

#if !defined(_WIN32)
Clock::duration ThreadCpuTime() {
  struct timespec now = {};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return std::chrono::seconds(now.tv_sec) +
         std::chrono::nanoseconds(now.tv_nsec);
}

// A timed wait sleeps in the kernel until its deadline. A deadline that the
// kernel reads wrongly (a struct timespec of another width than the system
// call expects, say) ends each sleep at once, and the wait spins through
// its timeout instead.
TEST_P(TimedWait, SleepsRatherThanSpins) {
  const std::unique_ptr<DispatcherObject> object = GetParam()->make();
  const Clock::duration before = ThreadCpuTime();
  EXPECT_EQ(object->Wait_ms(300).GetCode(), Result::TIMEOUT);
  EXPECT_LT(ThreadCpuTime() - before, 150ms);
}
#endif

INSTANTIATE_TEST_SUITE_P(Kinds, TimedWait, EveryWaitable(), WaitableName);

// The thread whose wait returned destroys the object at once, as a thread
// that waits for a completion does, while the thread that signalled it may
// still be inside Set or Release. Nothing of the object may be touched
// there after the signal (ThreadSanitizer and AddressSanitizer watch this
// test). The signaller's delay varies, so that the wait ends on its first
// look, while spinning and while asleep.
class DestroyedOnceItsWaitReturns
    : public ::testing::TestWithParam<const Waitable*> {};

// Rounds of `count` fresh objects, of which the signaller signals one; the
// wait (on the first object, or for any of them) returns and the objects are
// destroyed at once.
void DestroyEachRound(const Waitable* waitable, int rounds, std::uint32_t count,
                      bool any) {
  std::atomic<DispatcherObject*> target{nullptr};
  std::atomic<int> signalled{0};  // rounds whose signal call has returned
  std::atomic<int> failures{0};
  std::thread signaller([&] {
    for (int round = 0; round < rounds; ++round) {
      DispatcherObject* object = nullptr;
      while ((object = target.exchange(nullptr)) == nullptr) {
        std::this_thread::yield();
      }
      const auto delay = std::chrono::microseconds((round % 4) * (round % 4) *
                                                   (round % 4) * 20);
      const auto until = Clock::now() + delay;
      while (Clock::now() < until) {
      }
      if (!waitable->signal(*object)) ++failures;
      signalled.store(round + 1);
    }
  });
  int waitFailures = 0;
  for (int round = 0; round < rounds; ++round) {
    std::vector<std::unique_ptr<DispatcherObject>> objects;
    std::vector<DispatcherObject*> list;
    for (std::uint32_t i = 0; i < count; ++i) {
      objects.push_back(waitable->make());
      list.push_back(objects.back().get());
    }
    const std::uint32_t which = static_cast<std::uint32_t>(round) % count;
    target.store(list[which]);
    std::uint32_t index = which;
    const bool ok =
        any ? DispatcherObject::WaitForAny_ms(list.data(), count,
                                              kelvo_test::kPatientMs, &index)
                  .IsOK()
            : list[0]->Wait_ms(kelvo_test::kPatientMs).IsOK();
    if (!ok || index != which) ++waitFailures;
    objects.clear();
    while (signalled.load() <= round) std::this_thread::yield();
  }
  signaller.join();
  EXPECT_EQ(waitFailures, 0);
  EXPECT_EQ(failures.load(), 0);
}

TEST_P(DestroyedOnceItsWaitReturns, WhileTheSignallerMayStillRun) {
  DestroyEachRound(GetParam(), 3000, 1, false);
}

TEST_P(DestroyedOnceItsWaitReturns, AllOfAWaitForAnyWhileTheSignallerMayRun) {
  DestroyEachRound(GetParam(), 2000, 2, true);
}

INSTANTIATE_TEST_SUITE_P(Kinds, DestroyedOnceItsWaitReturns, EveryWaitable(),
                         WaitableName);

// A signal that releases one waiter (an automatic-reset Set, a Release) while
// a thread is blocked on the object goes to that thread, never to a wait
// that begins after the signal.
class HandOff : public ::testing::TestWithParam<const Waitable*> {};

TEST_P(HandOff, GoesToTheBlockedWaiterNotToALaterWait) {
  if (!kelvo_test::CanSeeBlockedThreads()) {
    GTEST_SKIP() << "cannot tell when the waiter is blocked here";
  }
  constexpr int kRounds = 50;
  const Waitable* waitable = GetParam();
  const std::unique_ptr<DispatcherObject> object = waitable->make();
  for (int round = 0; round < kRounds; ++round) {
    kelvo_test::Waiters blocked(*object, 1, kelvo_test::kReleaseMs);
    ASSERT_TRUE(blocked.AllBlocked());
    ASSERT_TRUE(waitable->signal(*object));
    const bool robbed = object->Wait_ms(20).IsOK();
    // Let the blocked thread go at once rather than at its timeout.
    if (robbed) {
      ASSERT_TRUE(waitable->signal(*object));
    }
    blocked.Join();
    ASSERT_FALSE(robbed) << "round " << round
                         << ": a later wait took the signal";
    ASSERT_EQ(blocked.Released(), 1) << "round " << round;
  }
  EXPECT_FALSE(object->Wait_ms(0).IsOK()) << "a signal was left over";
}

INSTANTIATE_TEST_SUITE_P(ReleasingOne, HandOff,
                         ::testing::Values(&kWaitables[0], &kWaitables[2]),
                         WaitableName);

// Long timeouts up to the largest finite one are real waits that a signal
// ends, not deadlines that overflowed into the past.
class LongTimeout : public ::testing::TestWithParam<
                        std::tuple<const Waitable*, std::uint32_t>> {};

TEST_P(LongTimeout, IsEndedByTheSignalNotByOverflow) {
  const Waitable* waitable = std::get<0>(GetParam());
  const std::uint32_t timeout = std::get<1>(GetParam());
  const std::unique_ptr<DispatcherObject> object = waitable->make();
  std::atomic<bool> signalled{false};
  std::thread signaller([&] {
    std::this_thread::sleep_for(20ms);
    signalled = true;
    EXPECT_TRUE(waitable->signal(*object));
  });
  EXPECT_EQ(object->Wait_ms(timeout).GetCode(), Result::OK);
  EXPECT_TRUE(signalled.load()) << "returned before the signal";
  signaller.join();
}

INSTANTIATE_TEST_SUITE_P(
    Timeouts, LongTimeout,
    ::testing::Combine(EveryWaitable(),
                       ::testing::Values(60000u, 999999u, 0x7FFFFFFFu,
                                         0x80000000u, 0xFFFFFFFEu,
                                         0xFFFFFFFFu)),
    [](const ::testing::TestParamInfo<LongTimeout::ParamType>& info) {
      return std::string(std::get<0>(info.param)->name) + "_" +
             std::to_string(std::get<1>(info.param));
    });

}  // namespace
}  // namespace KelvoBaseLib
