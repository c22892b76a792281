// SPDX-License-Identifier: Apache-2.0
// The wait protocol of the Linux backend with threads held where a fixture
// can hold them: a waiter held at the moment its wait begins to count (the
// waiting hook), threads asleep in the kernel on an object's small lock (a
// test that holds the lock itself), and deadlines that expire while a
// signaller waits for that lock. Each interleaving is forced rather than
// hoped for.

#include <KelvoBaseLib/DispatcherObject.h>

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "WaitSupport.h"
#include "platform/Config.h"
#include "platform/Platform.h"

namespace KelvoBaseLib {
namespace platform_internal {
namespace {

#if KELVOBASELIB_PLATFORM_LINUX
using namespace std::chrono_literals;
using kelvo_test::Eventually;
using kelvo_test::kReleaseMs;

// Holds the thread that asks for it in the waiting hook until released: its
// wait counts as waiting, and it neither spins nor sleeps yet, as a thread
// preempted there on a busy machine.
thread_local bool holdThisWait = false;
std::atomic<int> heldWaits{0};
std::atomic<bool> releaseHeld{false};

void HoldWait() {
  if (!holdThisWait) return;
  holdThisWait = false;
  ++heldWaits;
  while (!releaseHeld.load()) std::this_thread::sleep_for(1ms);
}

class HeldWaiter : public ::testing::Test {
 protected:
  void SetUp() override {
    heldWaits = 0;
    releaseHeld = false;
    SetWaitingHook(HoldWait);
  }
  void TearDown() override {
    releaseHeld = true;
    SetWaitingHook(nullptr);
  }
  // Starts `wait` on a thread whose wait is held, and waits until it is.
  template <typename Wait>
  std::thread StartHeld(Wait wait) {
    const int before = heldWaits.load();
    std::thread thread([wait] {
      holdThisWait = true;
      wait();
    });
    EXPECT_TRUE(Eventually([&] { return heldWaits.load() > before; }));
    return thread;
  }
  // A held wait for any of the two objects of `list`; `index` gets the
  // index it took.
  std::thread StartHeldAny(DispatcherObject* const (&list)[2],
                           std::atomic<std::uint32_t>& index) {
    return StartHeld([&list, &index] {
      std::uint32_t signalled = 98;
      if (DispatcherObject::WaitForAny_ms(list, 2, kReleaseMs, &signalled)
              .IsOK()) {
        index = signalled;
      }
    });
  }
};

// Returns OK before its timeout ran out (released by a signal).
bool ReleasedWithin(DispatcherObject& object) {
  const auto start = std::chrono::steady_clock::now();
  return object.Wait_ms(kReleaseMs).IsOK() &&
         std::chrono::steady_clock::now() - start <
             std::chrono::milliseconds(kReleaseMs);
}

// A manual-reset Set releases a thread already waiting, even when Reset
// follows at once and the thread has not yet looked again.
TEST_F(HeldWaiter, ManualSetThenResetReleasesAWaitThatHasBegun) {
  Event event(true);
  std::atomic<bool> released{false};
  std::thread waiter = StartHeld([&] { released = ReleasedWithin(event); });
  ASSERT_TRUE(event.Set().IsOK());
  ASSERT_TRUE(event.Reset().IsOK());
  releaseHeld = true;
  waiter.join();
  EXPECT_TRUE(released.load()) << "the Set passed over a waiting thread";
  EXPECT_FALSE(event.Wait_ms(0).IsOK());
}

// The same when the Set has to go through the lock because another thread
// is queued behind the held one: the Set releases both, the held one
// although it has not yet looked again and Reset follows at once.
TEST_F(HeldWaiter, ManualSetThroughTheLockReleasesTheHeldWaitToo) {
  Event event(true);
  std::atomic<bool> released{false};
  std::thread waiter = StartHeld([&] { released = ReleasedWithin(event); });
  kelvo_test::Waiters queued(event, 1, kReleaseMs);
  ASSERT_TRUE(queued.AllBlocked());
  ASSERT_TRUE(event.Set().IsOK());
  ASSERT_TRUE(event.Reset().IsOK());
  queued.Join();
  releaseHeld = true;
  waiter.join();
  EXPECT_EQ(queued.Released(), 1);
  EXPECT_TRUE(released.load()) << "the Set passed over the held wait";
  EXPECT_FALSE(event.Wait_ms(0).IsOK());
}

// The handle of any waitable object, for the calls below the classes that
// hold its lock: GetHandle is protected, and naming it through a subclass
// gives a pointer to member that applies to every DispatcherObject.
struct HandleOf : DispatcherObject {
  static KernelHandle Of(const DispatcherObject& object) {
    return (object.*&HandleOf::GetHandle)();
  }
};

// The objects whose signal releases one waiter, each with its signal.
struct SignalCase {
  const char* name;
  DispatcherObject& object;
  bool (*signal)(DispatcherObject&);
};
std::array<SignalCase, 2> SignalCases(Event& event, Semaphore& semaphore) {
  return {{{"automatic-reset event", event,
            [](DispatcherObject& o) {
              return static_cast<Event&>(o).Set().IsOK();
            }},
           {"semaphore", semaphore, [](DispatcherObject& o) {
              return !static_cast<Semaphore&>(o).Release();
            }}}};
}

// A signal that releases one waiter goes to the thread already waiting, not
// to a test that the signalling thread makes after it.
TEST_F(HeldWaiter, ASignalGoesToAWaitThatHasBegunNotToALaterOne) {
  Event event(false);
  Semaphore semaphore(0, 1);
  for (const SignalCase& c : SignalCases(event, semaphore)) {
    releaseHeld = false;
    std::atomic<bool> released{false};
    std::thread waiter =
        StartHeld([&] { released = ReleasedWithin(c.object); });
    ASSERT_TRUE(c.signal(c.object)) << c.name;
    const bool robbed = c.object.Wait_ms(0).IsOK();
    if (robbed) {  // let the waiter go
      EXPECT_TRUE(c.signal(c.object));
    }
    releaseHeld = true;
    waiter.join();
    EXPECT_FALSE(robbed) << c.name << ": a later wait took the signal";
    EXPECT_TRUE(released.load()) << c.name;
    EXPECT_FALSE(c.object.Wait_ms(0).IsOK()) << c.name << ": left over";
  }
}

// With a thread queued behind the held one, each of two signals goes to one
// of the two, whichever it picks, and none to the signalling thread's test
// in between: both are released and nothing is left over.
TEST_F(HeldWaiter, TwoSignalsReleaseTheHeldAndTheQueuedWait) {
  Event event(false);
  Semaphore semaphore(0, 2);
  for (const SignalCase& c : SignalCases(event, semaphore)) {
    releaseHeld = false;
    std::atomic<bool> released{false};
    std::thread waiter =
        StartHeld([&] { released = ReleasedWithin(c.object); });
    kelvo_test::Waiters queued(c.object, 1, kReleaseMs);
    ASSERT_TRUE(queued.AllBlocked()) << c.name;
    ASSERT_TRUE(c.signal(c.object)) << c.name;
    const bool robbed = c.object.Wait_ms(0).IsOK();
    ASSERT_TRUE(c.signal(c.object)) << c.name;
    if (robbed) {
      EXPECT_TRUE(c.signal(c.object));
    }
    releaseHeld = true;
    waiter.join();
    queued.Join();
    EXPECT_FALSE(robbed) << c.name << ": a later wait took a signal";
    EXPECT_TRUE(released.load()) << c.name;
    EXPECT_EQ(queued.Released(), 1) << c.name;
    EXPECT_FALSE(c.object.Wait_ms(0).IsOK()) << c.name << ": left over";
  }
}

// The same for a wait for any: it is waiting on every object from its look
// at each.
TEST_F(HeldWaiter, AWaitForAnyThatHasBegunGetsTheSignal) {
  Event first(false);
  Semaphore second(0, 1);
  DispatcherObject* const list[] = {&first, &second};
  std::atomic<std::uint32_t> index{99};
  std::thread waiter = StartHeldAny(list, index);
  ASSERT_FALSE(second.Release());
  const bool robbed = second.Wait_ms(0).IsOK();
  if (robbed) {
    EXPECT_FALSE(second.Release());
  }
  releaseHeld = true;
  waiter.join();
  EXPECT_FALSE(robbed) << "a later wait took the signal";
  EXPECT_EQ(index.load(), 1u);
}

// A wait for any that two objects both signal takes one of them; the other
// keeps its signal.
TEST_F(HeldWaiter, AWaitForAnyTakesAtMostOneObject) {
  Event first(false);
  Semaphore second(0, 1);
  DispatcherObject* const list[] = {&first, &second};
  std::atomic<std::uint32_t> index{99};
  std::thread waiter = StartHeldAny(list, index);
  ASSERT_TRUE(first.Set().IsOK());
  ASSERT_FALSE(second.Release());
  releaseHeld = true;
  waiter.join();
  EXPECT_EQ(index.load(), 0u) << "the first signal claims the wait";
  EXPECT_FALSE(first.Wait_ms(0).IsOK());
  EXPECT_TRUE(second.Wait_ms(0).IsOK()) << "the second signal was lost";
}

// A signal handed to a wait for any that another object has already
// satisfied passes on to the next blocked thread.
TEST_F(HeldWaiter, ASignalForASatisfiedWaitPassesOn) {
  Event first(false);
  Event second(false);
  DispatcherObject* const list[] = {&first, &second};
  std::atomic<std::uint32_t> index{99};
  std::thread any = StartHeldAny(list, index);
  // Queued behind the held wait on `second`.
  kelvo_test::Waiters later(second, 1, kReleaseMs);
  ASSERT_TRUE(later.AllBlocked());
  ASSERT_TRUE(first.Set().IsOK());
  ASSERT_TRUE(second.Set().IsOK());
  later.Join();
  releaseHeld = true;
  any.join();
  EXPECT_EQ(index.load(), 0u);
  EXPECT_EQ(later.Released(), 1) << "the second Set did not pass on";
  EXPECT_FALSE(second.Wait_ms(0).IsOK());
}

// An event made through the platform layer, which lends its handle to the
// tests that hold the record's lock.
class LockableEvent : public DispatcherObject {
 public:
  explicit LockableEvent(bool manualReset) {
    InitHandle(CreateEventObject(manualReset));
  }
  KernelHandle Handle() const { return GetHandle(); }
  bool Set() { return SetEventObject(GetHandle()); }
  bool Reset() { return ResetEventObject(GetHandle()); }
};

// Threads asleep in the kernel on an object's small lock get through when
// it is given back, each waking the next, also when the first takes the
// object with the lock held; every one is then released by a signal. The
// signal comes before the lock is held, or while it is. A lost wake-up
// leaves a thread asleep on the lock for good: the test then fails and
// leaks what that thread still uses.
TEST(WaitProtocolTest, ThreadsAsleepOnTheLockAllGetThrough) {
  constexpr int kThreads = 3;
  for (bool manual : {false, true}) {
    for (bool setBeforeHold : {false, true}) {
      // A set manual-reset event lets every wait through at its look.
      if (manual && setBeforeHold) continue;
      const std::string name =
          std::string(manual ? "manual" : "automatic") +
          (setBeforeHold ? ", set before" : ", set while held");
      auto* event = new LockableEvent(manual);
      if (setBeforeHold) {
        ASSERT_TRUE(event->Set());
      }
      ASSERT_TRUE(HoldKernelObjectLock(event->Handle()));
      // With the lock held no look can take the object: every thread goes
      // to sleep on the lock.
      auto* waiters = new kelvo_test::Waiters(*event, kThreads, kReleaseMs);
      ASSERT_TRUE(waiters->AllBlocked()) << name;
      // The signals, on a thread of their own: a Set may have to wait for
      // the lock too. Each waits for the release of the one before. With the
      // event set before, the first Set waits until a thread has taken that
      // signal: a Set on an event still set changes nothing, and which
      // thread gets the lock first once it is free is the kernel's choice.
      auto setterDone = std::make_shared<std::atomic<bool>>(false);
      const int sets =
          manual ? (setBeforeHold ? 0 : 1) : kThreads - (setBeforeHold ? 1 : 0);
      std::thread([event, waiters, sets, setBeforeHold, setterDone] {
        if (setBeforeHold && sets > 0 &&
            !Eventually([&] { return waiters->Succeeded() >= 1; }, 10s)) {
          return;
        }
        for (int i = 0; i < sets; ++i) {
          if (!event->Set()) return;
          const int released = i + 1 + (setBeforeHold ? 1 : 0);
          if (!Eventually([&] { return waiters->Succeeded() >= released; },
                          10s)) {
            return;
          }
        }
        *setterDone = true;
      }).detach();
      std::this_thread::sleep_for(50ms);
      ReleaseKernelObjectLock(event->Handle());
      const bool finished = Eventually(
          [&] { return *setterDone && waiters->Finished() == kThreads; }, 20s);
      ASSERT_TRUE(finished) << name << ": a thread stayed asleep on the lock";
      EXPECT_EQ(waiters->Released(), kThreads) << name;
      delete waiters;
      delete event;
    }
  }
}

// Deadlines that expire while a Set waits for the lock: the Set sleeps on
// the lock first, the timed-out waiters behind it, so that the Set hands
// the signal to waiters whose deadline has passed. Each such waiter
// succeeds or leaves; the queue stays whole, as the waits and signals made
// afterwards show.
TEST(WaitProtocolTest, DeadlinesExpiringAtTheSetLeaveTheQueueWhole) {
  for (bool manual : {false, true}) {
    const char* name = manual ? "manual" : "automatic";
    LockableEvent event(manual);
    kelvo_test::Waiters shortWaits(event, 2, 150);
    ASSERT_TRUE(shortWaits.AllBlocked());
    kelvo_test::Waiters longWait(event, 1, kReleaseMs);
    ASSERT_TRUE(longWait.AllBlocked());
    ASSERT_TRUE(HoldKernelObjectLock(event.Handle()));
    std::thread setter([&] { EXPECT_TRUE(event.Set()); });
    std::this_thread::sleep_for(300ms);
    ReleaseKernelObjectLock(event.Handle());
    setter.join();
    shortWaits.Join();
    // An automatic-reset Set released one of them, or the long wait; more
    // Sets for the long wait if it is still blocked. Each Set is taken
    // exactly once: a waiter granted as its deadline expired succeeds.
    int sets = 1;
    for (int i = 0; i < 3 && longWait.Finished() == 0; ++i) {
      if (!manual) {
        ASSERT_TRUE(event.Set()) << name;
        ++sets;
      }
      std::this_thread::sleep_for(20ms);
    }
    longWait.Join();
    if (!manual) {
      const int left = event.Wait_ms(0).IsOK() ? 1 : 0;
      EXPECT_EQ(shortWaits.Succeeded() + longWait.Succeeded() + left, sets)
          << name << ": a Set was lost or taken twice";
    }
    EXPECT_EQ(longWait.Released(), 1) << name;
    ASSERT_TRUE(event.Reset());
    kelvo_test::Waiters after(event, 2, kReleaseMs);
    ASSERT_TRUE(after.AllBlocked());
    ASSERT_TRUE(event.Set());
    if (!manual) {
      ASSERT_TRUE(event.Set());
    }
    after.Join();
    EXPECT_EQ(after.Released(), 2) << name;
    EXPECT_FALSE(manual ? false : event.Wait_ms(0).IsOK()) << name;
  }
}
// A test of a list (the timeout 0) in which the same object stands twice
// reports the object at its first entry, also when it was signalled only
// after the test of that entry. The test of an entry between the two is
// held on its object's lock, which the fixture holds: that object is
// available when its test begins, and the fixture resets it and signals
// the listed object before it gives the lock back.
TEST(WaitProtocolTest, ATestReportsAnObjectListedTwiceAtItsFirstEntry) {
  struct Placing {
    const char* name;
    std::uint32_t count;  // entries in the list
    std::uint32_t first;  // the two entries of the signalled object
    std::uint32_t second;
    std::uint32_t held;  // the entry whose lock is held, between them
  };
  const Placing placings[] = {
      {"at 0 and 2", 3, 0, 2, 1},
      {"at 1 and 3", 4, 1, 3, 2},
      {"at 0 and 63", 64, 0, 63, 1},
  };
  Event event(false);
  Semaphore semaphore(0, 1);
  for (const SignalCase& c : SignalCases(event, semaphore)) {
    for (const Placing& p : placings) {
      const std::string name = std::string(c.name) + " " + p.name;
      LockableEvent held(false);
      std::vector<std::unique_ptr<Event>> unset;
      std::vector<DispatcherObject*> list;
      for (std::uint32_t i = 0; i < p.count; ++i) {
        if (i == p.first || i == p.second) {
          list.push_back(&c.object);
        } else if (i == p.held) {
          list.push_back(&held);
        } else {
          unset.emplace_back(new Event(false));
          list.push_back(unset.back().get());
        }
      }
      ASSERT_TRUE(held.Set()) << name;
      ASSERT_TRUE(HoldKernelObjectLock(held.Handle())) << name;
      std::atomic<std::uint32_t> index{99};
      kelvo_test::Waiters tester(1, 0, [&](std::uint32_t ms) {
        std::uint32_t signalled = 98;
        const bool ok = DispatcherObject::WaitForAny_ms(list.data(), p.count,
                                                        ms, &signalled)
                            .IsOK();
        index = signalled;
        return ok;
      });
      ASSERT_TRUE(tester.AllBlocked()) << name << ": not held on the lock";
      ASSERT_TRUE(held.Reset()) << name;
      ASSERT_TRUE(c.signal(c.object)) << name;
      ReleaseKernelObjectLock(held.Handle());
      tester.Join();
      EXPECT_EQ(tester.Succeeded(), 1) << name;
      EXPECT_EQ(index.load(), p.first) << name;
      EXPECT_FALSE(c.object.Wait_ms(0).IsOK()) << name << ": not taken";
    }
  }
}

// A Release at the maximum that goes through the lock, because another
// thread holds it, fails and leaves the count at the maximum: exactly that
// many tests succeed afterwards.
TEST(WaitProtocolTest, AReleaseAtTheMaximumThroughTheLockFails) {
  for (std::int32_t maximum : {1, 3}) {
    Semaphore semaphore(maximum, maximum);
    const KernelHandle handle = HandleOf::Of(semaphore);
    ASSERT_TRUE(HoldKernelObjectLock(handle));
    kelvo_test::Waiters releaser(1, 0, [handle](std::uint32_t) {
      return ReleaseSemaphoreObject(handle);
    });
    ASSERT_TRUE(releaser.AllBlocked()) << "maximum " << maximum;
    ReleaseKernelObjectLock(handle);
    releaser.Join();
    EXPECT_EQ(releaser.Succeeded(), 0)
        << "maximum " << maximum << ": a Release above the maximum succeeded";
    int taken = 0;
    while (taken <= maximum && semaphore.Wait_ms(0).IsOK()) ++taken;
    EXPECT_EQ(taken, maximum) << "maximum " << maximum;
  }
}

// A waiter whose first look found the lock held is announced and sleeps on
// the lock. A signal made as soon as the lock is free again, before that
// waiter has queued, is the waiter's: the signalling thread's test right
// after it must not take it. Each round gives the signal that moment once;
// the waiter, just woken, queues a few microseconds later.
TEST(WaitProtocolTest, ASignalGoesToAnAnnouncedWaiterNotToALaterTest) {
  for (int round = 0; round < 10; ++round) {
    Event event(false);
    Semaphore semaphore(0, 1);
    for (const SignalCase& c : SignalCases(event, semaphore)) {
      const KernelHandle handle = HandleOf::Of(c.object);
      ASSERT_TRUE(HoldKernelObjectLock(handle)) << c.name;
      kelvo_test::Waiters waiter(c.object, 1, kReleaseMs);
      ASSERT_TRUE(waiter.AllBlocked()) << c.name;
      ReleaseKernelObjectLock(handle);
      ASSERT_TRUE(c.signal(c.object)) << c.name;
      const bool robbed = c.object.Wait_ms(0).IsOK();
      if (robbed) {  // let the waiter go
        EXPECT_TRUE(c.signal(c.object)) << c.name;
      }
      waiter.Join();
      ASSERT_FALSE(robbed) << c.name << ", round " << round
                           << ": a later test took the announced waiter's "
                              "signal";
      EXPECT_EQ(waiter.Released(), 1) << c.name;
      EXPECT_FALSE(c.object.Wait_ms(0).IsOK()) << c.name << ": left over";
    }
  }
}

// A thread spinning on the word (the only waiter of the object) whose
// deadline passes while a signal is being reserved for it: the Set or
// Release sleeps on the lock, which the fixture holds, and the spinner, its
// deadline past, goes to sleep on the lock behind it. Whichever gets the
// lock first once it is free, the signal is taken exactly once: by the
// spinner, or by the test after it. Each round gives the signaller the
// lock first about every other time.
TEST_F(HeldWaiter, ASpinnerTimingOutTakesOrLeavesTheSignalReservedForIt) {
  for (int round = 0; round < 12; ++round) {
    Event event(false);
    Semaphore semaphore(0, 1);
    for (const SignalCase& c : SignalCases(event, semaphore)) {
      releaseHeld = false;
      std::atomic<bool> took{false};
      // Held where its wait begins to count: it is the object's spinner,
      // and its deadline of 1 ms runs.
      std::thread spinner =
          StartHeld([&] { took = c.object.Wait_ms(1).IsOK(); });
      const KernelHandle handle = HandleOf::Of(c.object);
      ASSERT_TRUE(HoldKernelObjectLock(handle)) << c.name;
      kelvo_test::Waiters signaller(
          1, 0, [&c](std::uint32_t) { return c.signal(c.object); });
      ASSERT_TRUE(signaller.AllBlocked()) << c.name;
      std::this_thread::sleep_for(5ms);
      releaseHeld = true;
      std::this_thread::sleep_for(20ms);
      ReleaseKernelObjectLock(handle);
      signaller.Join();
      spinner.join();
      ASSERT_EQ(signaller.Succeeded(), 1) << c.name;
      const int taken = (took ? 1 : 0) + (c.object.Wait_ms(0).IsOK() ? 1 : 0);
      ASSERT_EQ(taken, 1) << c.name << ", round " << round
                          << ": the signal was lost or taken twice";
      EXPECT_FALSE(c.object.Wait_ms(0).IsOK()) << c.name;
    }
  }
}
#endif

}  // namespace
}  // namespace platform_internal
}  // namespace KelvoBaseLib
