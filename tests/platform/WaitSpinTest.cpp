// SPDX-License-Identifier: Apache-2.0
// The spin policy of the Linux waits (WaitSpin.h), driven as the waits
// drive it but without threads or clocks: each case is a run of waits, each
// wait a plan and how its spin ended, and the lengths the plans give.

#include <gtest/gtest.h>

#include "platform/Config.h"

#if KELVOBASELIB_PLATFORM_LINUX
#include <cstdint>
#include <vector>

#include "platform/linux/WaitSpin.h"

namespace KelvoBaseLib {
namespace platform_internal {
namespace {

// Spins `count` waits whose spins are all spent, and returns their lengths.
std::vector<std::int64_t> SpendSpins(SpinHistory& history, int count) {
  std::vector<std::int64_t> lengths;
  for (int i = 0; i < count; ++i) {
    const SpinPlan plan = PlanSpin(history);
    lengths.push_back(plan.ns);
    EndSpin(history, plan, SpinEnd::kSpent, plan.ns);
  }
  return lengths;
}

constexpr std::int64_t F = kSpinNs;       // a full spin
constexpr std::int64_t S = kShortSpinNs;  // a short one

// After four spent spins in a row, a thread whose last wake-up came on its
// waker's processor spins short, but for a full probe every eighth wait;
// elsewhere it keeps the full spin however often its spins are spent.
TEST(WaitSpinTest, SpentSpinsShortenWhereTheWakeUpCameOnTheWakersProcessor) {
  struct Case {
    const char* name;
    bool onWakersProcessor;
    std::vector<std::int64_t> lengths;
  };
  const Case cases[] = {
      {"on the waker's processor",
       true,
       {F, F, F, F, S, S, S, S, F, S, S, S, S, S, S, S, F, S}},
      {"elsewhere",
       false,
       {F, F, F, F, F, F, F, F, F, F, F, F, F, F, F, F, F, F}},
  };
  for (const Case& c : cases) {
    SpinHistory history;
    WokeAfterSleep(history, c.onWakersProcessor);
    EXPECT_EQ(SpendSpins(history, static_cast<int>(c.lengths.size())),
              c.lengths)
        << c.name;
  }
}

// A spin that ends its wait within a full spin's length restores the full
// spin; one that ends it later, or at its deadline, changes nothing.
TEST(WaitSpinTest, ASpinThatEndsInTimeRestoresTheFullSpin) {
  struct Case {
    const char* name;
    SpinEnd end;
    std::int64_t spunNs;
    std::int64_t next;  // the length of the next spin
  };
  const Case cases[] = {
      {"done at once", SpinEnd::kDone, 0, F},
      {"done within the full spin", SpinEnd::kDone, kSpinNs - 1, F},
      {"done after the full spin's length", SpinEnd::kDone, kSpinNs, S},
      {"at its deadline", SpinEnd::kDeadline, 100, S},
  };
  for (const Case& c : cases) {
    SpinHistory history;
    WokeAfterSleep(history, true);
    SpendSpins(history, 5);
    const SpinPlan plan = PlanSpin(history);
    ASSERT_EQ(plan.ns, S) << c.name;
    EndSpin(history, plan, c.end, c.spunNs);
    EXPECT_EQ(PlanSpin(history).ns, c.next) << c.name;
  }
}

// The first wait after a thread woke a sleeper spins long, once. A long
// spin that is spent rests long spins for the next 32 wake-ups; one that
// ends in time does not.
TEST(WaitSpinTest, ALongSpinAfterAWakeUpRestsOnceSpent) {
  SpinHistory history;
  WokeSleeper(history);
  SpinPlan plan = PlanSpin(history);
  EXPECT_TRUE(plan.isLong);
  EXPECT_EQ(plan.ns, kLongSpinNs);
  EXPECT_EQ(PlanSpin(history).ns, F) << "only the first wait spins long";
  EndSpin(history, plan, SpinEnd::kDone, 20000);
  WokeSleeper(history);
  plan = PlanSpin(history);
  ASSERT_TRUE(plan.isLong) << "a long spin that ended in time rests nothing";
  EndSpin(history, plan, SpinEnd::kSpent, kLongSpinNs);
  for (std::uint32_t i = 0; i < kWakeUpsWithoutLongSpin; ++i) {
    WokeSleeper(history);
    plan = PlanSpin(history);
    ASSERT_FALSE(plan.isLong) << "wake-up " << i << " of the rest";
    EXPECT_EQ(plan.ns, F);
    EndSpin(history, plan, SpinEnd::kDone, 0);
  }
  WokeSleeper(history);
  EXPECT_TRUE(PlanSpin(history).isLong) << "the rest is over";
}

// A spent long spin counts toward no short spin, and a spent ordinary one
// never wraps its count.
TEST(WaitSpinTest, TheCountOfSpentSpinsCountsOrdinarySpinsOnly) {
  SpinHistory history;
  WokeAfterSleep(history, true);
  for (int i = 0; i < 10; ++i) {
    WokeSleeper(history);
    const SpinPlan plan = PlanSpin(history);
    EndSpin(history, plan, SpinEnd::kSpent, plan.ns);
  }
  EXPECT_EQ(history.spentInARow, 9u) << "the one long spin is not counted";
  history.spentInARow = 0xFFFFFFFFu;
  SpendSpins(history, 1);
  EXPECT_EQ(history.spentInARow, 0xFFFFFFFFu);
}

}  // namespace
}  // namespace platform_internal
}  // namespace KelvoBaseLib
#endif
