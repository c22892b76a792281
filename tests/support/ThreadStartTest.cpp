// SPDX-License-Identifier: Apache-2.0
// What the end of a Windows test program waits for (ThreadStart.h): a thread
// counts as starting until the loader has announced it, and no longer as
// started once it has begun to end.

#include "ThreadStart.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstddef>
#include <thread>

namespace {

struct Signals {
  HANDLE running;
  HANDLE finish;
};

DWORD WINAPI RunUntilFinish(LPVOID param) {
  const Signals* signals = static_cast<const Signals*>(param);
  SetEvent(signals->running);
  return WaitForSingleObject(signals->finish, INFINITE);
}

TEST(ThreadStartTest, AThreadIsStartingUntilItRunsAndStartedUntilItEnds) {
  ASSERT_EQ(kelvo_test::ThreadsStartingOrEnding(), 0u);
  Signals signals{CreateEventW(nullptr, TRUE, FALSE, nullptr),
                  CreateEventW(nullptr, TRUE, FALSE, nullptr)};
  ASSERT_NE(signals.running, nullptr);
  ASSERT_NE(signals.finish, nullptr);
  DWORD id = 0;
  const HANDLE thread = CreateThread(nullptr, 0, &RunUntilFinish, &signals,
                                     CREATE_SUSPENDED, &id);
  ASSERT_NE(thread, nullptr);

  // Created, not yet run: what the end of the program must wait for.
  EXPECT_FALSE(kelvo_test::ThreadHasStarted(id));
  EXPECT_EQ(kelvo_test::ThreadsStartingOrEnding(), 1u);

  ResumeThread(thread);
  ASSERT_EQ(WaitForSingleObject(signals.running, INFINITE), WAIT_OBJECT_0);
  EXPECT_TRUE(kelvo_test::ThreadHasStarted(id));
  EXPECT_EQ(kelvo_test::ThreadsStartingOrEnding(), 0u);

  SetEvent(signals.finish);
  ASSERT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_OBJECT_0);
  EXPECT_FALSE(kelvo_test::ThreadHasStarted(id));

  CloseHandle(thread);
  CloseHandle(signals.finish);
  CloseHandle(signals.running);
}

// The program's first thread is never announced (it was there before the
// program's code) and is not waited for, nor is the thread that asks.
TEST(ThreadStartTest, NeitherTheFirstThreadNorTheAskingOneIsWaitedFor) {
  std::size_t seen = 0;
  bool started = false;
  std::thread([&] {
    seen = kelvo_test::ThreadsStartingOrEnding();
    started = kelvo_test::ThreadHasStarted(GetCurrentThreadId());
  }).join();
  EXPECT_EQ(seen, 0u);
  EXPECT_TRUE(started);
  EXPECT_FALSE(kelvo_test::ThreadHasStarted(GetCurrentThreadId()));
}

}  // namespace
