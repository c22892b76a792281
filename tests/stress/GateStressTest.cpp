// SPDX-License-Identifier: Apache-2.0
// A Gate taken in every way it offers, by many threads at once: LockScope,
// try_lock retried until it succeeds, and re-entry with the owner's own
// try_lock. The protected state spans several words that each update
// changes one after another, so a broken exclusion shows as a torn state
// seen under the gate, not only as a lost increment.

#include <KelvoBaseLib/Lock.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <thread>

#include "StressSupport.h"

namespace KelvoBaseLib {
namespace {

// Consistent when first == last == the sum of the slots.
struct Ledger {
  long first = 0;
  long slots[8] = {};
  long last = 0;

  bool Consistent() const {
    long sum = 0;
    for (long slot : slots) sum += slot;
    return first == last && first == sum;
  }
  // Every 64th update gives up the processor half-way, with the gate
  // held, so that the other threads pile up on it even on two processors.
  void Add(int slot) {
    ++first;
    if (first % 64 == 0) std::this_thread::yield();
    ++slots[slot % 8];
    ++last;
  }
};

TEST(GateStressTest, EveryWayOfTakingTheGateKeepsAMultiWordStateWhole) {
  constexpr int kThreads = 6;
  const long rounds = kelvo_test::Scaled(50000);
  Gate gate;
  Ledger ledger;  // guarded by gate only
  std::atomic<long> torn{0};
  std::atomic<long> ownerTryLockFailures{0};
  std::atomic<long> tryLockRetries{0};

  kelvo_test::StartLine start(kThreads);
  auto threads = kelvo_test::StartTogether(kThreads, start, [&](int t) {
    for (long i = 0; i < rounds; ++i) {
      switch ((i + t) % 3) {
        case 0: {
          LockScope hold(gate);
          if (!ledger.Consistent()) ++torn;
          ledger.Add(t);
          break;
        }
        case 1:
          while (!gate.try_lock()) {
            ++tryLockRetries;
            std::this_thread::yield();
          }
          if (!ledger.Consistent()) ++torn;
          ledger.Add(t);
          gate.unlock();
          break;
        default:
          gate.Lock();
          if (!gate.try_lock()) ++ownerTryLockFailures;  // the owner re-enters
          {
            LockScope again(gate);
            if (!ledger.Consistent()) ++torn;
            ledger.Add(t);
          }
          gate.unlock();
          gate.Unlock();
          break;
      }
    }
  });
  kelvo_test::JoinAll(threads);

  EXPECT_EQ(torn.load(), 0);
  EXPECT_EQ(ownerTryLockFailures.load(), 0);
  EXPECT_TRUE(ledger.Consistent());
  EXPECT_EQ(ledger.first, kThreads * rounds);
  // Free again after all of it: a try_lock from here succeeds at once.
  ASSERT_TRUE(gate.try_lock());
  gate.unlock();
  RecordProperty("operations", static_cast<int>(kThreads * rounds));
  std::printf("[   stress ] %ld gate holds, %ld try_lock retries\n",
              kThreads * rounds, tryLockRetries.load());
}

}  // namespace
}  // namespace KelvoBaseLib
