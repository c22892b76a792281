// SPDX-License-Identifier: Apache-2.0
// A timed wait of the platform layer sleeps in the kernel until its
// deadline. On Linux the futex call must read the deadline as the C library
// lays out struct timespec (a 64-bit tv_sec on a 32-bit build with
// _TIME_BITS=64); a call that reads it otherwise returns at once, and the
// wait, which re-checks its deadline, turns into a loop of system calls that
// burns the whole timeout. The outcome alone cannot tell the two apart; the
// waiting thread's processor time can. (A spinning wait on a crowded machine
// may get too little processor time to show, never the other way round.)

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>

#include "platform/Config.h"
#include "platform/Platform.h"

#if KELVOBASELIB_PLATFORM_LINUX
#include <time.h>
#endif

namespace KelvoBaseLib {
namespace platform_internal {
namespace {

#if KELVOBASELIB_PLATFORM_LINUX
std::chrono::nanoseconds ThreadProcessorTime() {
  struct timespec now;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return std::chrono::seconds(now.tv_sec) +
         std::chrono::nanoseconds(now.tv_nsec);
}

TEST(PlatformWaitTest, TimedWaitSleepsUntilItsDeadline) {
  struct Case {
    const char* kind;
    KernelHandle handle;
  };
  const Case cases[] = {{"event", CreateEventObject(false)},
                        {"semaphore", CreateSemaphoreObject(0, 1)}};
  for (const Case& c : cases) {
    ASSERT_NE(c.handle, nullptr) << c.kind;
    const auto wallBefore = std::chrono::steady_clock::now();
    const std::chrono::nanoseconds processorBefore = ThreadProcessorTime();
    EXPECT_NE(WaitForObject(c.handle, 300), kWaitSignalled) << c.kind;
    const std::chrono::nanoseconds processor =
        ThreadProcessorTime() - processorBefore;
    const auto wall = std::chrono::steady_clock::now() - wallBefore;
    EXPECT_GE(wall, std::chrono::milliseconds(300)) << c.kind;
    EXPECT_LT(processor, wall / 4)
        << c.kind << ": the wait used the processor for "
        << std::chrono::duration_cast<std::chrono::milliseconds>(processor)
               .count()
        << " ms of its "
        << std::chrono::duration_cast<std::chrono::milliseconds>(wall).count()
        << " ms";
    EXPECT_TRUE(CloseKernelHandle(c.handle)) << c.kind;
  }
}
#endif

}  // namespace
}  // namespace platform_internal
}  // namespace KelvoBaseLib
