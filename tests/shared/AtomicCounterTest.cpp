// SPDX-License-Identifier: Apache-2.0
// The atomic counters behind reference counts and the destination count of
// a MessageDstList, on each target (a weakly ordered one included).

#include <KelvoBaseLib/internal/AtomicCounter.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <thread>
#include <vector>

namespace KelvoBaseLib {
namespace shared_internal {
namespace {

TEST(AtomicCounterTest, IncrementAndDecrementReturnTheNewValue) {
  std::int32_t volatile value = 0;
  EXPECT_EQ(AtomicIncrement(&value), 1);
  EXPECT_EQ(AtomicIncrement(&value), 2);
  EXPECT_EQ(AtomicDecrement(&value), 1);
  EXPECT_EQ(AtomicDecrement(&value), 0);
  EXPECT_EQ(AtomicDecrement(&value), -1);
  EXPECT_EQ(AtomicRead(&value), -1);
}

// Each new value is handed to exactly one caller: the values that the
// threads got back are 1..N, each once.
TEST(AtomicCounterTest, ConcurrentIncrementsHandOutEveryValueOnce) {
  constexpr int kThreads = 4;
  constexpr int kPerThread = 50000;
  std::int32_t volatile counter = 0;
  std::vector<std::vector<std::int32_t>> seen(kThreads);
  std::atomic<bool> go{false};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      seen[t].reserve(kPerThread);
      while (!go) std::this_thread::yield();
      for (int i = 0; i < kPerThread; ++i) {
        seen[t].push_back(AtomicIncrement(&counter));
      }
    });
  }
  go = true;
  for (std::thread& thread : threads) thread.join();

  std::vector<std::int32_t> all;
  for (const auto& values : seen)
    all.insert(all.end(), values.begin(), values.end());
  std::sort(all.begin(), all.end());
  ASSERT_EQ(all.size(), std::size_t{kThreads} * kPerThread);
  for (std::size_t i = 0; i < all.size(); ++i) {
    ASSERT_EQ(all[i], static_cast<std::int32_t>(i + 1)) << "at position " << i;
  }
  EXPECT_EQ(AtomicRead(&counter), kThreads * kPerThread);
}

TEST(AtomicCounterTest, ConcurrentIncrementsAndDecrementsCancelOut) {
  constexpr int kPairs = 2;
  constexpr int kSteps = 100000;
  std::int32_t volatile counter = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < kPairs; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < kSteps; ++i) (void)AtomicIncrement(&counter);
    });
    threads.emplace_back([&] {
      for (int i = 0; i < kSteps; ++i) (void)AtomicDecrement(&counter);
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(AtomicRead(&counter), 0);
}

}  // namespace
}  // namespace shared_internal
}  // namespace KelvoBaseLib
