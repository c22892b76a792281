// SPDX-License-Identifier: Apache-2.0
// Events and semaphores under many threads at once, with short timed waits
// racing the signals: a wait that times out must take nothing, and a
// signal must be neither lost nor doubled. Counts and data are conserved.

#include <KelvoBaseLib/DispatcherObject.h>
#include <KelvoBaseLib/Lock.h>

#if defined(__linux__)
#include <poll.h>
#endif

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <memory>
#include <thread>
#include <vector>

#include "StressSupport.h"

namespace KelvoBaseLib {
namespace {

// A wait expected to succeed gives up only after this long, so that a lost
// signal fails the test instead of hanging it.
constexpr std::uint32_t kPatientMs = 60000;

// Producers and consumers over a bounded queue guarded by a Gate: one
// semaphore counts the free places, one the items. Every wait is short (half
// the threads only test, with a timeout of 0) and retried, so timeouts race
// releases all the time.
TEST(DispatcherStressTest, BoundedQueueOverTwoSemaphoresDeliversEveryItemOnce) {
  constexpr int kProducers = 4;
  constexpr int kConsumers = 4;
  constexpr std::int32_t kPlaces = 8;
  const long perProducer = kelvo_test::Scaled(4000);
  const long total = kProducers * perProducer;

  Semaphore freePlaces(kPlaces, kPlaces);
  Semaphore items(0, kPlaces);
  Gate gate;
  std::deque<long> queue;  // guarded by gate
  std::unique_ptr<std::atomic<int>[]> delivered(new std::atomic<int>[total]);
  for (long i = 0; i < total; ++i) delivered[i] = 0;
  std::atomic<long> consumed{0};
  std::atomic<long> timeouts{0};
  std::atomic<long> overfull{0};  // a release past a semaphore's maximum

  kelvo_test::StartLine start(kProducers + kConsumers);
  auto producers = kelvo_test::StartTogether(kProducers, start, [&](int p) {
    const std::uint32_t slice = p % 2;
    for (long i = 0; i < perProducer; ++i) {
      while (!freePlaces.Wait_ms(slice).IsOK()) {
        ++timeouts;
        if (slice == 0) std::this_thread::yield();
      }
      {
        LockScope hold(gate);
        queue.push_back(p * perProducer + i);
      }
      if (items.Release()) ++overfull;
    }
  });
  auto consumers = kelvo_test::StartTogether(kConsumers, start, [&](int c) {
    const std::uint32_t slice = c % 2;
    while (consumed.load() < total) {
      if (!items.Wait_ms(slice).IsOK()) {
        ++timeouts;
        if (slice == 0) std::this_thread::yield();
        continue;
      }
      long item = -1;
      {
        LockScope hold(gate);
        if (!queue.empty()) {
          item = queue.front();
          queue.pop_front();
        }
      }
      if (item < 0) {
        ++overfull;  // an item counted that was not there
        continue;
      }
      ++delivered[item];
      ++consumed;
      if (freePlaces.Release()) ++overfull;
    }
  });
  kelvo_test::JoinAll(producers);
  kelvo_test::JoinAll(consumers);

  EXPECT_EQ(overfull.load(), 0);
  EXPECT_EQ(consumed.load(), total);
  long wrong = 0;
  for (long i = 0; i < total; ++i) wrong += delivered[i].load() != 1;
  EXPECT_EQ(wrong, 0) << "items lost or delivered twice";
  EXPECT_TRUE(queue.empty());
  // Both counts are back where they started.
  EXPECT_FALSE(items.Wait_ms(0).IsOK());
  for (std::int32_t i = 0; i < kPlaces; ++i)
    EXPECT_TRUE(freePlaces.Wait_ms(0).IsOK());
  EXPECT_FALSE(freePlaces.Wait_ms(0).IsOK());

  // Per item: a wait and a release on each semaphore, a push and a pop.
  const long operations = total * 6;
  RecordProperty("operations", static_cast<int>(operations));
  std::printf(
      "[   stress ] %ld items through the queue, %ld operations, %ld "
      "timeouts\n",
      total, operations, timeouts.load());
}

// One setter and many waiters on an automatic-reset event. The waiters wait
// in short timed slices; the setter sets once, then waits for the woken
// waiter's acknowledgement before it sets again. So every Set has exactly one
// waiter to release however the timeouts fall: a Set handed to a waiter
// that then timed out must still reach a waiter, and none may release two.
TEST(DispatcherStressTest,
     EverySetOfAnAutoEventReleasesExactlyOneOfManyWaiters) {
  constexpr int kWaiters = 6;
  const long sets = kelvo_test::Scaled(3000);
  Event event(false);
  Semaphore acknowledged(0, kWaiters);
  std::atomic<bool> stop{false};
  std::atomic<long> woken{0};
  std::atomic<long> timeouts{0};
  std::atomic<long> faults{0};

  kelvo_test::StartLine start(kWaiters + 1);
  auto waiters = kelvo_test::StartTogether(kWaiters, start, [&](int w) {
    const std::uint32_t slice = w % 3;  // 0: only tests the event
    while (!stop.load()) {
      if (!event.Wait_ms(slice).IsOK()) {
        ++timeouts;
        if (slice == 0) std::this_thread::yield();
        continue;
      }
      ++woken;
      if (acknowledged.Release()) ++faults;
    }
  });
  start.Arrive();
  long lost = 0;
  for (long i = 0; i < sets; ++i) {
    if (!event.Set().IsOK()) ++faults;
    if (!acknowledged.Wait_ms(kPatientMs).IsOK()) {
      ++lost;
      break;
    }
  }
  stop = true;
  kelvo_test::JoinAll(waiters);

  EXPECT_EQ(lost, 0) << "a Set released no waiter";
  EXPECT_EQ(faults.load(), 0);
  EXPECT_EQ(woken.load(), sets) << "a Set released more than one waiter";
  EXPECT_FALSE(event.Wait_ms(0).IsOK()) << "a Set was left in the event";
  EXPECT_FALSE(acknowledged.Wait_ms(0).IsOK());
  RecordProperty("operations", static_cast<int>(sets * 4));
  std::printf(
      "[   stress ] %ld sets of an automatic event, %ld waits timed out\n",
      sets, timeouts.load());
}

// Rounds of a manual-reset event releasing every waiter. Two events take
// turns: before it sets the event of round r, the controller resets the one
// of round r + 1, so a waiter that passed round r blocks until the next
// round starts. Each round must let every waiter through exactly once.
// Most waiters wait in short slices, so that timeouts race the Set and the
// Reset; the patient ones sleep until the Set wakes them, and a patient wait
// that ends only at its timeout (a Set that left it asleep) is a fault.
TEST(DispatcherStressTest, ManualEventRoundsReleaseEveryWaiterOncePerRound) {
  constexpr int kSliced = 5;
  constexpr int kWaiters = kSliced + 2;
  constexpr std::uint32_t kPatientSliceMs = 5000;
  const long rounds = kelvo_test::Scaled(1500);
  Event even(true);
  Event odd(true);
  Event* const turns[2] = {&even, &odd};
  Semaphore passed(0, kWaiters);
  std::atomic<long> lastPassed[kWaiters];
  for (std::atomic<long>& round : lastPassed) round = -1;
  std::atomic<long> passes{0};
  std::atomic<long> faults{0};
  std::atomic<long> leftAsleep{0};

  kelvo_test::StartLine start(kWaiters + 1);
  auto waiters = kelvo_test::StartTogether(kWaiters, start, [&](int w) {
    const bool patient = w >= kSliced;
    const std::uint32_t slice = patient ? kPatientSliceMs : 1 + w % 2;
    for (long r = 0; r < rounds; ++r) {
      int slices = 0;
      for (;;) {
        const auto begun = std::chrono::steady_clock::now();
        const bool ok = turns[r % 2]->Wait_ms(slice).IsOK();
        if (patient && std::chrono::steady_clock::now() - begun >=
                           std::chrono::milliseconds(slice)) {
          ++leftAsleep;  // the round's Set came long before
        }
        if (ok) break;
        if (++slices > (patient ? 12 : 30000)) {
          ++faults;  // a minute without the round's Set
          return;
        }
      }
      lastPassed[w] = r;
      ++passes;
      if (passed.Release()) ++faults;
    }
  });
  start.Arrive();
  long missing = 0;
  for (long r = 0; r < rounds && missing == 0 && leftAsleep.load() == 0; ++r) {
    if (!turns[(r + 1) % 2]->Reset().IsOK()) ++faults;
    if (!turns[r % 2]->Set().IsOK()) ++faults;
    for (int w = 0; w < kWaiters; ++w) {
      if (!passed.Wait_ms(kPatientMs).IsOK()) ++missing;
    }
    // Every waiter passed this round, and none is ahead of it.
    for (const std::atomic<long>& round : lastPassed) {
      if (round.load() != r) ++faults;
    }
  }
  if (missing != 0 || leftAsleep.load() != 0) {
    // Let the waiters finish rather than hang.
    (void)even.Set();
    (void)odd.Set();
  }
  kelvo_test::JoinAll(waiters);

  EXPECT_EQ(missing, 0) << "a round did not release every waiter";
  EXPECT_EQ(faults.load(), 0);
  EXPECT_EQ(leftAsleep.load(), 0) << "a Set left a blocked waiter asleep";
  EXPECT_EQ(passes.load(), kWaiters * rounds);
  EXPECT_FALSE(passed.Wait_ms(0).IsOK()) << "a waiter passed a round twice";
  RecordProperty("operations", static_cast<int>(rounds * (2 + 3 * kWaiters)));
  std::printf("[   stress ] %ld rounds of a manual event over %d waiters\n",
              rounds, kWaiters);
}

// Producers release several semaphores, and set an automatic-reset event
// once each has seen its last Set taken; consumers take from them with waits
// for any (over all of them, or over a pair, short slices and tests racing
// the signals) and with single waits. Every successful Release is taken
// exactly once or still in its semaphore at the end, each wait takes one
// object, and every Set is taken exactly once.
TEST(DispatcherStressTest, WaitsForAnyConserveEveryCount) {
  constexpr int kProducers = 4;
  constexpr int kConsumers = 5;
  constexpr int kSemaphores = 3;
  const long perProducer = kelvo_test::Scaled(10000);

  std::vector<std::unique_ptr<Semaphore>> semaphores;
  for (int i = 0; i < kSemaphores; ++i) {
    semaphores.emplace_back(new Semaphore(0, 4));
  }
  Event event(false);
  std::vector<DispatcherObject*> all;
  for (auto& semaphore : semaphores) all.push_back(semaphore.get());
  all.push_back(&event);  // index kSemaphores
  const std::uint32_t count = static_cast<std::uint32_t>(all.size());

  std::atomic<long> released[kSemaphores] = {};
  std::atomic<long> taken[kSemaphores + 1] = {};
  std::atomic<long> sets{0};
  std::atomic<long> badIndex{0};
  std::atomic<bool> stop{false};

  kelvo_test::StartLine start(kProducers + kConsumers);
  auto producers = kelvo_test::StartTogether(kProducers, start, [&](int p) {
    for (long i = 0; i < perProducer; ++i) {
      const int which = static_cast<int>((i + p) % kSemaphores);
      if (!semaphores[which]->Release()) {
        ++released[which];
      } else {
        std::this_thread::yield();  // at its maximum: consumers are behind
      }
      // Set only when the last Set was taken, so that none merges with
      // another and each is counted.
      if (p == 0 && i % 16 == 0 && taken[kSemaphores].load() == sets.load()) {
        ++sets;
        EXPECT_TRUE(event.Set().IsOK());
      }
    }
  });
  auto consumers = kelvo_test::StartTogether(kConsumers, start, [&](int c) {
    while (!stop.load()) {
      std::uint32_t index = 0xFFFF;
      bool ok = false;
      if (c == 0) {
        // Single waits.
        index = static_cast<std::uint32_t>(taken[0].load() % kSemaphores);
        ok = semaphores[index]->Wait_ms(1).IsOK();
      } else if (c == 1) {
        // A pair: the last semaphore and the event.
        DispatcherObject* const pair[] = {all[kSemaphores - 1],
                                          all[kSemaphores]};
        ok = DispatcherObject::WaitForAny_ms(pair, 2, 1, &index).IsOK();
        index += kSemaphores - 1;
      } else {
        ok = DispatcherObject::WaitForAny_ms(
                 all.data(), count, static_cast<std::uint32_t>(c % 3), &index)
                 .IsOK();
      }
      if (!ok) continue;
      if (index > static_cast<std::uint32_t>(kSemaphores)) {
        ++badIndex;
        continue;
      }
      ++taken[index];
    }
  });
  kelvo_test::JoinAll(producers);
  stop = true;
  kelvo_test::JoinAll(consumers);

  EXPECT_EQ(badIndex.load(), 0);
  for (int i = 0; i < kSemaphores; ++i) {
    long left = 0;
    while (semaphores[i]->Wait_ms(0).IsOK()) ++left;
    EXPECT_EQ(taken[i].load() + left, released[i].load()) << "semaphore " << i;
  }
  const long eventLeft = event.Wait_ms(0).IsOK() ? 1 : 0;
  EXPECT_EQ(taken[kSemaphores].load() + eventLeft, sets.load());
  std::printf("[   stress ] %ld releases and %ld sets through waits for any\n",
              released[0].load() + released[1].load() + released[2].load(),
              sets.load());
}

#if defined(__linux__)
// A semaphore with a poll descriptor under producers and takers of every
// kind: takers that poll and then test, timed single waits and timed waits
// for any of it and an event that is never set. Every count is taken once,
// and at the end, with the count at 0, the descriptor is not readable.
TEST(DispatcherStressTest, APolledSemaphoreLosesNoCountAndLeavesNoReadiness) {
  constexpr int kProducers = 3;
  constexpr int kTakers = 6;
  const long perProducer = kelvo_test::Scaled(20000);
  const long total = kProducers * perProducer;
  Semaphore semaphore(0, 16);
  Event never(false);
  int descriptor = -1;
  ASSERT_TRUE(semaphore.GetPollDescriptor(&descriptor).IsOK());
  std::atomic<long> taken{0};
  std::atomic<long> falseWakes{0};  // readable, then the test found nothing

  kelvo_test::StartLine start(kProducers + kTakers);
  auto producers = kelvo_test::StartTogether(kProducers, start, [&](int) {
    for (long i = 0; i < perProducer; ++i) {
      while (semaphore.Release()) std::this_thread::yield();
    }
  });
  auto takers = kelvo_test::StartTogether(kTakers, start, [&](int t) {
    DispatcherObject* const list[] = {&never, &semaphore};
    while (taken.load() < total) {
      bool took = false;
      switch (t % 3) {
        case 0: {
          struct pollfd entry = {descriptor, POLLIN, 0};
          if (poll(&entry, 1, 20) == 1) {
            took = semaphore.Wait_ms(0).IsOK();
            if (!took) ++falseWakes;
          }
          break;
        }
        case 1:
          took = semaphore.Wait_ms(1).IsOK();
          break;
        default: {
          std::uint32_t index = 0;
          took = DispatcherObject::WaitForAny_ms(list, 2, 1, &index).IsOK();
          EXPECT_TRUE(!took || index == 1);
          break;
        }
      }
      if (took) ++taken;
    }
  });
  kelvo_test::JoinAll(producers);
  kelvo_test::JoinAll(takers);
  EXPECT_EQ(taken.load(), total) << "a count was lost or taken twice";
  EXPECT_FALSE(semaphore.Wait_ms(0).IsOK()) << "a count was left over";
  struct pollfd entry = {descriptor, POLLIN, 0};
  EXPECT_EQ(poll(&entry, 1, 0), 0) << "readable with the count at 0";
  std::printf(
      "polled semaphore: %ld counts, %ld readable polls that found "
      "the count taken\n",
      total, falseWakes.load());
}
#endif

}  // namespace
}  // namespace KelvoBaseLib
