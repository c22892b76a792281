// SPDX-License-Identifier: Apache-2.0
// Gate under the standard library's lock holders and condition variable.

#include <KelvoBaseLib/Lock.h>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace KelvoBaseLib {
namespace {

using namespace std::chrono_literals;

// Whether another thread can take the gate at this moment (it gives it back
// at once). Deterministic: try_lock never waits.
bool FreeForAnotherThread(Gate& gate) {
  bool taken = false;
  std::thread other([&] {
    taken = gate.try_lock();
    if (taken) gate.unlock();
  });
  other.join();
  return taken;
}

TEST(GateLockableTest, StandardHoldersOwnTheGateForTheirScope) {
  Gate gate;
  {
    std::lock_guard<Gate> hold(gate);
    EXPECT_FALSE(FreeForAnotherThread(gate));
  }
  EXPECT_TRUE(FreeForAnotherThread(gate));
  {
    std::unique_lock<Gate> hold(gate);
    EXPECT_FALSE(FreeForAnotherThread(gate));
    hold.unlock();
    EXPECT_TRUE(FreeForAnotherThread(gate));
    hold.lock();
    EXPECT_FALSE(FreeForAnotherThread(gate));
  }
  EXPECT_TRUE(FreeForAnotherThread(gate));
  Gate second;
  {
    std::scoped_lock hold(gate, second);
    EXPECT_FALSE(FreeForAnotherThread(gate));
    EXPECT_FALSE(FreeForAnotherThread(second));
  }
  EXPECT_TRUE(FreeForAnotherThread(gate));
  EXPECT_TRUE(FreeForAnotherThread(second));
}

TEST(GateLockableTest, TryLockFailsOnlyWhileAnotherThreadOwnsTheGate) {
  Gate gate;
  gate.lock();
  EXPECT_FALSE(FreeForAnotherThread(gate));
  std::thread other([&] {
    std::unique_lock<Gate> attempt(gate, std::try_to_lock);
    EXPECT_FALSE(attempt.owns_lock());
  });
  other.join();
  gate.unlock();
  EXPECT_TRUE(FreeForAnotherThread(gate));
}

TEST(GateLockableTest, OwnersTryLockReentersAndNeedsItsOwnUnlock) {
  Gate gate;
  gate.lock();
  EXPECT_TRUE(gate.try_lock());
  gate.unlock();  // one of two ownerships given back
  EXPECT_FALSE(FreeForAnotherThread(gate));
  gate.unlock();
  EXPECT_TRUE(FreeForAnotherThread(gate));
}

// std::scoped_lock takes several gates with std::lock's back-off through
// try_lock, so two threads taking the same pair in opposite orders neither
// deadlock nor lose an update.
TEST(GateLockableTest, ScopedLockTakesPairsInAnyOrderWithoutDeadlock) {
  Gate first;
  Gate second;
  long counter = 0;  // protected by both gates together
  constexpr int kIterations = 20000;
  std::thread forward([&] {
    for (int i = 0; i < kIterations; ++i) {
      std::scoped_lock hold(first, second);
      ++counter;
    }
  });
  std::thread backward([&] {
    for (int i = 0; i < kIterations; ++i) {
      std::scoped_lock hold(second, first);
      ++counter;
    }
  });
  forward.join();
  backward.join();
  EXPECT_EQ(counter, 2L * kIterations);
}

// A queue handed from a producer to a consumer that sleeps on a
// std::condition_variable_any over the gate.
TEST(GateLockableTest, ConditionVariableAnyWaitsWithTheGateGivenBack) {
  Gate gate;
  std::condition_variable_any ready;
  std::deque<int> queue;  // protected by gate
  constexpr int kItems = 1000;
  std::vector<int> received;
  std::thread consumer([&] {
    std::unique_lock<Gate> hold(gate);
    while (static_cast<int>(received.size()) < kItems) {
      ready.wait(hold, [&] { return !queue.empty(); });
      received.push_back(queue.front());
      queue.pop_front();
    }
  });
  for (int i = 0; i < kItems; ++i) {
    {
      std::lock_guard<Gate> hold(gate);
      queue.push_back(i);
    }
    ready.notify_one();
  }
  consumer.join();
  ASSERT_EQ(received.size(), static_cast<size_t>(kItems));
  for (int i = 0; i < kItems; ++i) EXPECT_EQ(received[i], i);
}

TEST(GateLockableTest, TimedWaitEndsWithTheGateHeldAgain) {
  Gate gate;
  std::condition_variable_any never;
  std::unique_lock<Gate> hold(gate);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(never.wait_for(hold, 20ms, [] { return false; }));
  EXPECT_GE(std::chrono::steady_clock::now() - start, 20ms);
  EXPECT_TRUE(hold.owns_lock());
  EXPECT_FALSE(FreeForAnotherThread(gate));
}

}  // namespace
}  // namespace KelvoBaseLib
