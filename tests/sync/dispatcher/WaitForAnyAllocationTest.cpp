// SPDX-License-Identifier: Apache-2.0
// What WaitForAny_ms allocates: nothing on a wait, the description of a
// refusal only, and a refusal whose description cannot be allocated still
// refuses.

#include <KelvoBaseLib/DispatcherObject.h>

#include <gtest/gtest.h>

#include <cstdint>

#include "AllocationControl.h"

namespace KelvoBaseLib {
namespace {

using kelvo_test::AllocationProbe;

TEST(WaitForAnyAllocationTest, AWaitAllocatesNothing) {
  // Both events are manual-reset, so no wait here clears a signal. The signalled one sits second
  // in the list, which makes the expected index 1 rather than 0.
  Event set(true);
  Event unset(true);
  ASSERT_TRUE(set.Set().IsOK());
  DispatcherObject* const objects[] = {&unset, &set};
  std::uint32_t signalled = 77;
  AllocationProbe probe;
  {
    const Result signalledWait =
        DispatcherObject::WaitForAny_ms(objects, 2, 0, &signalled);
    EXPECT_TRUE(signalledWait.IsOK());
    EXPECT_EQ(signalled, 1u);
    // A count of 1 hides the second entry: only `unset` is waited on, so the zero timeout runs out
    // although `set` is still signalled.
    const Result timedOut =
        DispatcherObject::WaitForAny_ms(objects, 1, 0, &signalled);
    EXPECT_EQ(timedOut.GetCode(), Result::TIMEOUT);
  }
  EXPECT_EQ(probe.Attempts(), 0u);
}

TEST(WaitForAnyAllocationTest, ARefusalWithoutItsDescriptionStillRefuses) {
  // Auto-reset and signalled, ahead of the null entry: a call that took objects while still
  // checking the list would use up this signal, and the last check would fail.
  Event set(false);
  ASSERT_TRUE(set.Set().IsOK());
  DispatcherObject* const withNull[] = {&set, nullptr};
  // No index into a two-entry list can be 77, so finding it afterwards shows that no refusal wrote
  // the output.
  std::uint32_t signalled = 77;
  long leaked = 0;
  const std::size_t swept = kelvo_test::SweepAllocationFailures(
      [&](std::size_t failAt) {
        const Result refused =
            DispatcherObject::WaitForAny_ms(withNull, 2, 0, &signalled);
        EXPECT_EQ(refused.GetCode(), Result::INVALID_ARGUMENT);
        // With the first allocation failing, the code must still be INVALID_ARGUMENT, only without
        // text.
        if (failAt == 1)
          EXPECT_EQ(refused.GetDescription(), nullptr);
        else
          EXPECT_STREQ(refused.GetDescription(),
                       "WaitForAny_ms: objects[1] is null");
      },
      &leaked);
  EXPECT_EQ(swept, 1u);  // the description's buffer
  EXPECT_EQ(leaked, 0);
  EXPECT_EQ(signalled, 77u);
  EXPECT_TRUE(set.Wait_ms(0).IsOK()) << "a refused wait took the signal";
}

}  // namespace
}  // namespace KelvoBaseLib
