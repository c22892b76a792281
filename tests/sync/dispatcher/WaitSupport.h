// SPDX-License-Identifier: Apache-2.0
// WaitSupport.h: helpers for the tests of the waitable objects: waiter
// threads that report their outcome, polling with a deadline, (on Linux)
// telling when a thread has gone to sleep in the kernel, and case names.

#ifndef KELVOBASELIB_TESTS_SYNC_DISPATCHER_WAITSUPPORT_H_
#define KELVOBASELIB_TESTS_SYNC_DISPATCHER_WAITSUPPORT_H_

#include <KelvoBaseLib/DispatcherObject.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace kelvo_test {

// Long enough that a wait expected to succeed never runs out on a loaded
// machine, short enough that a lost wake-up fails the test instead of
// hanging it.
constexpr std::uint32_t kPatientMs = 60000;

// The timeout of waits that a signal is expected to end while they sleep.
// Far longer than a wake-up takes on a loaded machine, yet short enough that
// a signal that never woke a sleeper (which then only notices it when its
// timeout runs out) fails the test within seconds: such a wait is not
// counted as Released.
constexpr std::uint32_t kReleaseMs = 5000;

// Polls `done` every millisecond until it holds or `limit` passes; returns
// its last value.
template <typename Condition>
bool Eventually(Condition done,
                std::chrono::milliseconds limit = std::chrono::seconds(30)) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= deadline) return done();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// Names the instances of a parameterised test after their case's `name`.
template <typename Case>
std::string CaseName(const ::testing::TestParamInfo<Case>& info) {
  return info.param.name;
}

// True where the tests can tell that a thread sleeps in the kernel.
bool CanSeeBlockedThreads();

// Threads that each make one Wait_ms(timeoutMs) on an object (or one call
// of `wait` with the timeout) and count the waits that returned OK, and
// among them those that returned before their timeout ran out (released by
// a signal, not by the end of the timeout). The destructor joins them.
class Waiters {
 public:
  Waiters(KelvoBaseLib::DispatcherObject& object, int count,
          std::uint32_t timeoutMs = kPatientMs);
  Waiters(int count, std::uint32_t timeoutMs,
          std::function<bool(std::uint32_t)> wait);
  ~Waiters();
  Waiters(const Waiters&) = delete;
  Waiters& operator=(const Waiters&) = delete;

  int Succeeded() const { return succeeded_.load(); }
  int Released() const { return released_.load(); }
  int Finished() const { return finished_.load(); }
  // Waits until every thread is about to wait (and, where CanSeeBlockedThreads,
  // asleep in the kernel). False if that did not happen in time.
  bool AllBlocked();
  void Join();

 private:
  struct Slot {
    std::atomic<long> threadId{0};  // set just before the wait
    std::thread thread;
  };
  std::vector<std::unique_ptr<Slot>> slots_;
  std::atomic<int> succeeded_{0};
  std::atomic<int> released_{0};
  std::atomic<int> finished_{0};
};

}  // namespace kelvo_test

#endif  // KELVOBASELIB_TESTS_SYNC_DISPATCHER_WAITSUPPORT_H_
