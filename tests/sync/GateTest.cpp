// SPDX-License-Identifier: Apache-2.0
#include <KelvoBaseLib/Lock.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

namespace KelvoBaseLib {
namespace {

using namespace std::chrono_literals;

// Starts a thread that takes the gate and reports when it got it.
class Contender {
 public:
  explicit Contender(Gate& gate)
      : thread_([this, &gate] {
          started_ = true;
          gate.Lock();
          acquired_ = true;
          gate.Unlock();
        }) {
    while (!started_) std::this_thread::yield();
  }
  ~Contender() { thread_.join(); }
  bool Acquired() const { return acquired_; }
  // Waits up to `limit` for the contender to get the gate.
  bool AcquiredWithin(std::chrono::milliseconds limit) const {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!acquired_ && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(1ms);
    }
    return acquired_;
  }

 private:
  std::atomic<bool> started_{false};
  std::atomic<bool> acquired_{false};
  std::thread thread_;
};

TEST(GateTest, OwnerReentersWithoutBlocking) {
  Gate gate;
  gate.Lock();
  gate.Lock();
  gate.Lock();
  gate.Unlock();
  gate.Unlock();
  gate.Unlock();
  // Free again: another thread gets it at once.
  Contender other(gate);
  EXPECT_TRUE(other.AcquiredWithin(10s));
}

TEST(GateTest, OtherThreadBlocksUntilTheOwnersLastUnlock) {
  Gate gate;
  gate.Lock();
  gate.Lock();
  Contender other(gate);
  std::this_thread::sleep_for(20ms);
  EXPECT_FALSE(other.Acquired());
  gate.Unlock();  // still owned once
  std::this_thread::sleep_for(20ms);
  EXPECT_FALSE(other.Acquired());
  gate.Unlock();
  EXPECT_TRUE(other.AcquiredWithin(10s));
}

TEST(GateTest, NestedScopesOnOneThreadHoldUntilBothEnd) {
  Gate gate;
  std::unique_ptr<Contender> other;
  {
    LockScope outer(gate);
    {
      LockScope inner(&gate);
      other = std::make_unique<Contender>(gate);
    }
    std::this_thread::sleep_for(20ms);
    EXPECT_FALSE(other->Acquired());
  }
  EXPECT_TRUE(other->AcquiredWithin(10s));
}

TEST(GateTest, SerialisesACounterUnderContention) {
  Gate gate;
  long counter = 0;  // protected by gate only
  constexpr int kThreads = 8;
  constexpr int kIncrements = 20000;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < kIncrements; ++i) {
        LockScope scope(gate);
        if (i % 3 == 0) {
          LockScope again(gate);  // re-entry under contention
          ++counter;
        } else {
          ++counter;
        }
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(counter, long{kThreads} * kIncrements);
}

// The gate tells threads apart by a name of the thread's own; threads that
// end and are replaced (and may reuse an ended thread's memory) never pass
// for the owner, and a thread that ended after its last Unlock leaves
// nothing behind. Deterministic: try_lock never waits.
TEST(GateTest, ThreadsThatComeAndGoNeverPassForTheOwner) {
  Gate gate;
  gate.Lock();
  for (int i = 0; i < 64; ++i) {
    bool taken = true;
    std::thread([&] { taken = gate.try_lock(); }).join();
    EXPECT_FALSE(taken) << "thread " << i;
  }
  gate.Unlock();

  for (int i = 0; i < 64; ++i) {
    bool takenTwice = false;
    bool freeAfterOneUnlockEach = false;
    std::thread([&] {
      takenTwice = gate.try_lock() && gate.try_lock();
      gate.unlock();
      gate.unlock();
    }).join();
    // Free again: this thread is not mistaken for the one that ended.
    std::thread([&] {
      freeAfterOneUnlockEach = gate.try_lock();
      if (freeAfterOneUnlockEach) gate.unlock();
    }).join();
    EXPECT_TRUE(takenTwice) << "thread " << i;
    EXPECT_TRUE(freeAfterOneUnlockEach) << "thread " << i;
  }
  EXPECT_TRUE(gate.try_lock());
  gate.unlock();
}

// What the gate can tell about its owner. Deterministic: the threads hand
// over with joins, and try_lock never waits.
class GateOwnerTest : public ::testing::Test {
 protected:
  // Runs `body` on a thread of its own, to its end.
  template <typename Body>
  static void OnNewThread(Body body) {
    std::thread(body).join();
  }
  // Whether a thread that has never owned the gate can take it now.
  bool FreeForANewThread() {
    bool taken = false;
    OnNewThread([&] {
      taken = gate_.try_lock();
      if (taken) gate_.unlock();
    });
    return taken;
  }

  Gate gate_;
};

// An Unlock by a thread that does not own the gate gives back nothing: the
// owner keeps both its ownerships, and nobody else enters until the owner
// has given back both.
TEST_F(GateOwnerTest, UnlockByAnotherThreadIsIgnored) {
  gate_.Lock();
  gate_.Lock();
  OnNewThread([&] { gate_.Unlock(); });
  OnNewThread([&] {
    gate_.Unlock();
    gate_.Unlock();
  });
  EXPECT_FALSE(FreeForANewThread());
  gate_.Unlock();
  EXPECT_FALSE(FreeForANewThread()) << "one ownership is left";
  gate_.Unlock();
  EXPECT_TRUE(FreeForANewThread());
}

// Mutual exclusion holds against a stray Unlock: a thread that gives back
// what it never took, then tries to enter, stays out while the owner is
// inside, both before and after the owner's own Unlock of an inner level.
TEST_F(GateOwnerTest, StrayUnlockLetsNobodyInWhileTheOwnerIsInside) {
  gate_.Lock();
  bool enteredWhileOwned = true;
  OnNewThread([&] {
    gate_.Unlock();
    enteredWhileOwned = gate_.try_lock();
    if (enteredWhileOwned) gate_.unlock();
  });
  EXPECT_FALSE(enteredWhileOwned);
  // The owner's own count is intact: one Lock, one Unlock, then free.
  gate_.Lock();
  gate_.Unlock();
  EXPECT_FALSE(FreeForANewThread());
  gate_.Unlock();
  EXPECT_TRUE(FreeForANewThread());
}

// A thread that ends while it owns the gate leaves it owned: the threads
// that come after it (and may be given its memory) neither re-enter it nor
// give back its ownership.
TEST_F(GateOwnerTest, ThreadThatEndsOwningTheGateLeavesItOwned) {
  OnNewThread([&] { gate_.Lock(); });
  for (int i = 0; i < 64; ++i) {
    bool taken = true;
    OnNewThread([&] {
      gate_.Unlock();
      taken = gate_.try_lock();
      if (taken) gate_.unlock();
    });
    ASSERT_FALSE(taken) << "thread " << i;
  }
  EXPECT_FALSE(gate_.try_lock());
}

}  // namespace
}  // namespace KelvoBaseLib
