// SPDX-License-Identifier: Apache-2.0
// The thread id that names a lock's owner: one per live thread, the same at
// every call, and the right one in a fork child, where the forking thread
// has a new id.

#include <gtest/gtest.h>

#include <cstdint>
#include <thread>

#include "platform/Config.h"
#include "platform/Platform.h"

#if KELVOBASELIB_PLATFORM_LINUX
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace KelvoBaseLib {
namespace platform_internal {
namespace {

TEST(ThreadIdTest, EachLiveThreadHasItsOwnStableId) {
  const std::uint32_t mine = CurrentThreadId();
  EXPECT_NE(mine, 0u);
  EXPECT_EQ(CurrentThreadId(), mine);
  std::uint32_t first = 0;
  std::uint32_t second = 0;
  std::uint32_t other = 0;
  std::thread([&] {
    first = CurrentThreadId();
    second = CurrentThreadId();
    // Alive together with this thread's other: ids of live threads differ.
    std::thread([&] { other = CurrentThreadId(); }).join();
  }).join();
  EXPECT_NE(first, 0u);
  EXPECT_EQ(second, first);
  EXPECT_NE(first, mine);
  EXPECT_NE(other, first);
  EXPECT_NE(other, mine);
}

#if KELVOBASELIB_PLATFORM_LINUX
// The child's one thread has the child's process id as its thread id; a
// kept parent's id there would name a thread of another process, whose id
// the child's later threads may be given once it has ended.
TEST(ThreadIdTest, ForkChildKnowsItsOwnId) {
  const std::uint32_t parent = CurrentThreadId();  // kept by now
  const pid_t child = fork();
  ASSERT_NE(child, -1);
  if (child == 0) {
    const bool own = CurrentThreadId() == static_cast<std::uint32_t>(getpid());
    const bool kept = CurrentThreadId() == CurrentThreadId();
    _exit(own && kept && CurrentThreadId() != parent ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(CurrentThreadId(), parent);
}
#endif

}  // namespace
}  // namespace platform_internal
}  // namespace KelvoBaseLib
