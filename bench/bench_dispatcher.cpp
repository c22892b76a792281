// SPDX-License-Identifier: Apache-2.0
// Event and Semaphore beside the standard peers: the round trip between two
// threads that signal each other, idle and beside busy loops; the
// uncontended signal-and-test; and how late a short timed wait returns,
// idle and on a busy machine, beside sem_clockwait.

#include <KelvoBaseLib/DispatcherObject.h>

#include <benchmark/benchmark.h>

#include "BusyLoops.h"
#include "Signals.h"

#include <pthread.h>
#include <sched.h>
#include <semaphore.h>
#include <sys/eventfd.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <semaphore>
#include <thread>
#include <vector>

namespace {

using kelvo_bench::AutoResetEventSignal;
using kelvo_bench::BinarySemaphoreSignal;
using kelvo_bench::CondVarSignal;
using kelvo_bench::CountingSemaphoreSignal;
using kelvo_bench::OnOwnLine;
using kelvo_bench::RawFutexSignal;
using kelvo_bench::SemaphoreSignal;

using KelvoBaseLib::Event;
using KelvoBaseLib::Result;
using KelvoBaseLib::Semaphore;

// Pins the calling thread to the `nth` processor of `allowed` (modulo their
// count); returns false, changing nothing, when it cannot.
bool PinTo(const cpu_set_t& allowed, unsigned nth) {
  const int count = CPU_COUNT(&allowed);
  if (count < 2) return false;
  int wanted = static_cast<int>(nth % static_cast<unsigned>(count));
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
    if (!CPU_ISSET(cpu, &allowed) || wanted-- != 0) continue;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(cpu, &one);
    return pthread_setaffinity_np(pthread_self(), sizeof one, &one) == 0;
  }
  return false;
}

// One iteration is a round trip: this thread signals `ping`, a partner thread
// that waits for it signals `pong`, and this thread waits for that. Pinned,
// the two threads run on two processors of their own for the whole run.
// The partner reads both signals and the flag on every round trip: each has
// a line of its own, away from this thread's stack frames.
template <typename Signal>
void PingPong(benchmark::State& state, bool pinned = false) {
  OnOwnLine<Signal> pingLine;
  OnOwnLine<Signal> pongLine;
  OnOwnLine<std::atomic<bool>> stopLine{false};
  Signal& ping = pingLine.value;
  Signal& pong = pongLine.value;
  std::atomic<bool>& stop = stopLine.value;
  cpu_set_t before;
  const bool restore = pinned &&
                       sched_getaffinity(0, sizeof before, &before) == 0 &&
                       PinTo(before, 0);
  std::thread partner([&] {
    if (restore) (void)PinTo(before, 1);
    for (;;) {
      ping.Wait();
      if (stop.load(std::memory_order_relaxed)) return;
      pong.Signal();
    }
  });
  for (auto _ : state) {
    ping.Signal();
    pong.Wait();
  }
  stop.store(true, std::memory_order_relaxed);
  ping.Signal();
  partner.join();
  if (restore) {
    (void)pthread_setaffinity_np(pthread_self(), sizeof before, &before);
  }
}

template <typename Signal>
void BM_PingPong(benchmark::State& state) {
  PingPong<Signal>(state);
}

// Two pinned threads, beside the bound: a raw futex spin-then-sleep signal.
template <typename Signal>
void BM_PinnedPingPong(benchmark::State& state) {
  PingPong<Signal>(state, true);
}

// The same beside busy loops (the argument: loops per processor), so that the
// two threads compete for processors.
template <typename Signal>
void BM_PingPongUnderLoad(benchmark::State& state) {
  kelvo_bench::ScopedBusyLoops load(static_cast<unsigned>(state.range(0)));
  PingPong<Signal>(state);
}

BENCHMARK_TEMPLATE(BM_PingPong, AutoResetEventSignal)->UseRealTime();
BENCHMARK_TEMPLATE(BM_PingPong, SemaphoreSignal)->UseRealTime();
BENCHMARK_TEMPLATE(BM_PingPong, BinarySemaphoreSignal)->UseRealTime();
BENCHMARK_TEMPLATE(BM_PingPong, CondVarSignal)->UseRealTime();
BENCHMARK_TEMPLATE(BM_PingPong, RawFutexSignal)->UseRealTime();
BENCHMARK_TEMPLATE(BM_PinnedPingPong, AutoResetEventSignal)->UseRealTime();
BENCHMARK_TEMPLATE(BM_PinnedPingPong, SemaphoreSignal)->UseRealTime();
BENCHMARK_TEMPLATE(BM_PinnedPingPong, BinarySemaphoreSignal)->UseRealTime();
BENCHMARK_TEMPLATE(BM_PinnedPingPong, RawFutexSignal)->UseRealTime();
// The same beside one busy loop per processor: the threads that signal each
// other now outnumber the processors.
BENCHMARK_TEMPLATE(BM_PingPongUnderLoad, AutoResetEventSignal)
    ->Arg(1)
    ->UseRealTime();
BENCHMARK_TEMPLATE(BM_PingPongUnderLoad, SemaphoreSignal)
    ->Arg(1)
    ->UseRealTime();
BENCHMARK_TEMPLATE(BM_PingPongUnderLoad, BinarySemaphoreSignal)
    ->Arg(1)
    ->UseRealTime();
BENCHMARK_TEMPLATE(BM_PingPongUnderLoad, CountingSemaphoreSignal)
    ->Arg(1)
    ->UseRealTime();

// A wait for any of 2 and of 16 automatic-reset events, the last of them
// set by the partner, beside poll() on as many eventfds and a mutex and
// condition variable multi-event; idle and beside one busy loop per
// processor.
using kelvo_bench::AnyOfCondVarEventsSignal;
using kelvo_bench::AnyOfEventfdsSignal;
using kelvo_bench::AnyOfEventsSignal;
#define KELVO_ANY_OF(N)                                                        \
  BENCHMARK_TEMPLATE(BM_PingPong, AnyOfEventsSignal<N>)->UseRealTime();        \
  BENCHMARK_TEMPLATE(BM_PingPong, AnyOfEventfdsSignal<N>)->UseRealTime();      \
  BENCHMARK_TEMPLATE(BM_PingPong, AnyOfCondVarEventsSignal<N>)->UseRealTime(); \
  BENCHMARK_TEMPLATE(BM_PingPongUnderLoad, AnyOfEventsSignal<N>)               \
      ->Arg(1)                                                                 \
      ->UseRealTime();                                                         \
  BENCHMARK_TEMPLATE(BM_PingPongUnderLoad, AnyOfEventfdsSignal<N>)             \
      ->Arg(1)                                                                 \
      ->UseRealTime();                                                         \
  BENCHMARK_TEMPLATE(BM_PingPongUnderLoad, AnyOfCondVarEventsSignal<N>)        \
      ->Arg(1)                                                                 \
      ->UseRealTime()
KELVO_ANY_OF(2);
KELVO_ANY_OF(16);
#undef KELVO_ANY_OF

// Timed waits that run out: on an event never set, a semaphore never
// released, and a POSIX semaphore with a CLOCK_MONOTONIC deadline.
class EventTimedWait {
 public:
  bool Wait(std::uint32_t ms) { return event_.Wait_ms(ms).IsOK(); }

 private:
  Event event_{false};
};

class SemaphoreTimedWait {
 public:
  bool Wait(std::uint32_t ms) { return semaphore_.Wait_ms(ms).IsOK(); }

 private:
  Semaphore semaphore_{0, 1};
};

class SemClockwaitTimedWait {
 public:
  SemClockwaitTimedWait() { sem_init(&semaphore_, 0, 0); }
  ~SemClockwaitTimedWait() { sem_destroy(&semaphore_); }
  SemClockwaitTimedWait(const SemClockwaitTimedWait&) = delete;
  SemClockwaitTimedWait& operator=(const SemClockwaitTimedWait&) = delete;
  bool Wait(std::uint32_t ms) {
    struct timespec deadline;
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    deadline.tv_sec += ms / 1000;
    deadline.tv_nsec += static_cast<long>(ms % 1000) * 1000000L;
    if (deadline.tv_nsec >= 1000000000L) {
      deadline.tv_nsec -= 1000000000L;
      ++deadline.tv_sec;
    }
    while (sem_clockwait(&semaphore_, CLOCK_MONOTONIC, &deadline) != 0) {
      if (errno != EINTR) return false;
    }
    return true;
  }

 private:
  sem_t semaphore_;
};

// The time per iteration is how long after its timeout a wait returned (the
// lateness, its mean over the run); "median_us" is the run's median and
// "worst_us" its latest; "early" counts waits that returned before their
// timeout. Arguments: the timeout in milliseconds, and the busy loops per
// processor beside the waiting thread. A fixed number of waits per run, so
// that a run takes about as long however late the waits are.
template <typename Waiter>
void BM_TimedWaitLateness(benchmark::State& state) {
  const auto timeout = static_cast<std::uint32_t>(state.range(0));
  std::unique_ptr<kelvo_bench::ScopedBusyLoops> load;
  if (state.range(1) > 0) {
    load = std::make_unique<kelvo_bench::ScopedBusyLoops>(
        static_cast<unsigned>(state.range(1)));
  }
  Waiter waiter;
  const auto limit = std::chrono::milliseconds(timeout);
  std::vector<double> lateness;
  double early = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    const bool signalled = waiter.Wait(timeout);
    const auto elapsed = std::chrono::steady_clock::now() - start;
    if (signalled || elapsed < limit) ++early;
    const double late = std::chrono::duration<double>(elapsed - limit).count();
    lateness.push_back(late);
    state.SetIterationTime(std::max(0.0, late));
  }
  std::sort(lateness.begin(), lateness.end());
  state.counters["early"] = early;
  state.counters["median_us"] =
      lateness.empty() ? 0.0 : lateness[lateness.size() / 2] * 1e6;
  state.counters["worst_us"] = lateness.empty() ? 0.0 : lateness.back() * 1e6;
}
#define KELVO_LATENESS(Waiter)                     \
  BENCHMARK_TEMPLATE(BM_TimedWaitLateness, Waiter) \
      ->ArgsProduct({{1, 3, 10}, {0, 1, 3}})       \
      ->Iterations(20)                             \
      ->UseManualTime()                            \
      ->Unit(benchmark::kMicrosecond)
KELVO_LATENESS(EventTimedWait);
KELVO_LATENESS(SemaphoreTimedWait);
KELVO_LATENESS(SemClockwaitTimedWait);
#undef KELVO_LATENESS

// Set on an event that is already set, and a test that finds it set.
void BM_ManualResetEvent_SetWaitNow(benchmark::State& state) {
  Event event(true);
  (void)event.Set();
  for (auto _ : state) {
    (void)event.Set();
    Result result = event.Wait_ms(0);
    benchmark::DoNotOptimize(result);
  }
}
BENCHMARK(BM_ManualResetEvent_SetWaitNow);

// Each Set signals and each test takes the signal back.
void BM_AutoResetEvent_SetWaitNow(benchmark::State& state) {
  Event event(false);
  for (auto _ : state) {
    (void)event.Set();
    Result result = event.Wait_ms(0);
    benchmark::DoNotOptimize(result);
  }
}
BENCHMARK(BM_AutoResetEvent_SetWaitNow);

void BM_Semaphore_ReleaseWaitNow(benchmark::State& state) {
  Semaphore semaphore(0, 1);
  for (auto _ : state) {
    benchmark::DoNotOptimize(semaphore.Release());
    Result result = semaphore.Wait_ms(0);
    benchmark::DoNotOptimize(result);
  }
}
BENCHMARK(BM_Semaphore_ReleaseWaitNow);

void BM_BinarySemaphore_ReleaseTryAcquire(benchmark::State& state) {
  std::binary_semaphore semaphore(0);
  for (auto _ : state) {
    semaphore.release();
    benchmark::DoNotOptimize(semaphore.try_acquire());
  }
}
BENCHMARK(BM_BinarySemaphore_ReleaseTryAcquire);

// The bound of Set + Wait_ms(0) and Release + Wait_ms(0): a signal into one
// futex word and a compare-and-swap that takes it back.
void BM_RawFutex_SignalTake(benchmark::State& state) {
  RawFutexSignal signal;
  for (auto _ : state) {
    signal.Signal();
    benchmark::DoNotOptimize(signal.TryTake());
  }
}
BENCHMARK(BM_RawFutex_SignalTake);

// The same with a poll descriptor (Linux): every Set and take goes through
// the object's lock and makes the descriptor follow, one write and one read
// of its eventfd. The peer is that eventfd alone, as a program that signals
// its event loop writes and reads one.
void BM_AutoResetEvent_SetWaitNow_Polled(benchmark::State& state) {
  Event event(false);
  int descriptor = -1;
  if (!event.GetPollDescriptor(&descriptor).IsOK()) {
    state.SkipWithError("no poll descriptor");
    return;
  }
  for (auto _ : state) {
    (void)event.Set();
    Result result = event.Wait_ms(0);
    benchmark::DoNotOptimize(result);
  }
}
BENCHMARK(BM_AutoResetEvent_SetWaitNow_Polled);

void BM_Semaphore_ReleaseWaitNow_Polled(benchmark::State& state) {
  Semaphore semaphore(0, 1);
  int descriptor = -1;
  if (!semaphore.GetPollDescriptor(&descriptor).IsOK()) {
    state.SkipWithError("no poll descriptor");
    return;
  }
  for (auto _ : state) {
    benchmark::DoNotOptimize(semaphore.Release());
    Result result = semaphore.Wait_ms(0);
    benchmark::DoNotOptimize(result);
  }
}
BENCHMARK(BM_Semaphore_ReleaseWaitNow_Polled);

void BM_Eventfd_WriteRead(benchmark::State& state) {
  const int descriptor = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (descriptor < 0) {
    state.SkipWithError("no eventfd");
    return;
  }
  for (auto _ : state) {
    const std::uint64_t one = 1;
    benchmark::DoNotOptimize(write(descriptor, &one, sizeof one));
    std::uint64_t count = 0;
    benchmark::DoNotOptimize(read(descriptor, &count, sizeof count));
  }
  close(descriptor);
}
BENCHMARK(BM_Eventfd_WriteRead);

}  // namespace
