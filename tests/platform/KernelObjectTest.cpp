// SPDX-License-Identifier: Apache-2.0
// The kernel-object calls of the platform layer, below the classes: failures
// on null and on handles of the wrong kind, and what a failed creation leaves.

#include <KelvoBaseLib/DispatcherObject.h>

#include <gtest/gtest.h>

#include <cstdint>

#include "AllocationControl.h"
#include "platform/Platform.h"

namespace KelvoBaseLib {
namespace platform_internal {
namespace {

TEST(KernelObjectTest, EveryCallOnNullFails) {
  EXPECT_FALSE(SetEventObject(nullptr));
  EXPECT_FALSE(ResetEventObject(nullptr));
  EXPECT_FALSE(ReleaseSemaphoreObject(nullptr));
  EXPECT_NE(WaitForObject(nullptr, 0), kWaitSignalled);
  EXPECT_NE(WaitForObject(nullptr, 10), kWaitSignalled);
  EXPECT_NE(WaitForObject(nullptr, kWaitForever), kWaitSignalled);
  EXPECT_FALSE(CloseKernelHandle(nullptr));
}

// Below the class's checks: a wait for any on a list with a null handle
// fails at once, on either backend, and takes nothing from the others.
TEST(KernelObjectTest, AWaitForAnyWithANullHandleFails) {
  const KernelHandle event = CreateEventObject(false);
  ASSERT_NE(event, nullptr);
  ASSERT_TRUE(SetEventObject(event));
  const KernelHandle list[] = {event, nullptr};
  for (std::uint32_t timeout : {0u, 20u}) {
    EXPECT_GE(WaitForAnyObject(list, 2, timeout) - kWaitSignalled, 2u);
  }
  EXPECT_EQ(WaitForObject(event, 0), kWaitSignalled);
  EXPECT_TRUE(CloseKernelHandle(event));
}

TEST(KernelObjectTest, EventCallsOnASemaphoreFailAndChangeNothing) {
  const KernelHandle semaphore = CreateSemaphoreObject(0, 2);
  ASSERT_NE(semaphore, nullptr);
  EXPECT_FALSE(SetEventObject(semaphore));
  EXPECT_NE(WaitForObject(semaphore, 0), kWaitSignalled);
  ASSERT_TRUE(ReleaseSemaphoreObject(semaphore));
  EXPECT_FALSE(ResetEventObject(semaphore));
  EXPECT_EQ(WaitForObject(semaphore, 0), kWaitSignalled);
  EXPECT_TRUE(CloseKernelHandle(semaphore));
}

TEST(KernelObjectTest, ReleaseOnAnEventFailsAndChangesNothing) {
  const KernelHandle event = CreateEventObject(true);
  ASSERT_NE(event, nullptr);
  EXPECT_FALSE(ReleaseSemaphoreObject(event));
  EXPECT_NE(WaitForObject(event, 0), kWaitSignalled);
  ASSERT_TRUE(SetEventObject(event));
  EXPECT_FALSE(ReleaseSemaphoreObject(event));
  EXPECT_EQ(WaitForObject(event, 0), kWaitSignalled);
  EXPECT_TRUE(CloseKernelHandle(event));
}

#if !defined(_WIN32)
// On this backend a kernel object is one block from the allocator, given
// back when the handle is closed; a failed allocation is a failed creation.
TEST(KernelObjectTest, AnObjectIsOneBlockReleasedOnDestruction) {
  kelvo_test::AllocationProbe probe;
  {
    Event event(false);
    Semaphore semaphore(1, 1);
    EXPECT_EQ(probe.Outstanding(), 2);
  }
  EXPECT_EQ(probe.Outstanding(), 0);
}

TEST(KernelObjectTest, AnEventThatCouldNotBeCreatedFailsEveryCall) {
  kelvo_test::AllocationProbe probe(/*failAt=*/1, /*failEveryLater=*/true);
  Event event(true);
  EXPECT_EQ(event.Set().GetCode(), Result::STATE_ERROR);
  EXPECT_EQ(event.Reset().GetCode(), Result::STATE_ERROR);
  EXPECT_EQ(event.Wait_ms(0).GetCode(), Result::TIMEOUT);
  EXPECT_EQ(event.Wait().GetCode(), Result::TIMEOUT);
  EXPECT_GE(probe.Failures(), 1u);
}

TEST(KernelObjectTest, ASemaphoreThatCouldNotBeCreatedFailsEveryCall) {
  kelvo_test::AllocationProbe probe(/*failAt=*/1, /*failEveryLater=*/true);
  Semaphore semaphore(1, 2);
  EXPECT_TRUE(semaphore.Release());
  EXPECT_EQ(semaphore.Wait_ms(0).GetCode(), Result::TIMEOUT);
  EXPECT_EQ(semaphore.Wait().GetCode(), Result::TIMEOUT);
  EXPECT_GE(probe.Failures(), 1u);
}
#endif

}  // namespace
}  // namespace platform_internal
}  // namespace KelvoBaseLib
