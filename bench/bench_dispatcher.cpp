// Event and Semaphore beside the standard peers: the round trip between two
// threads that signal each other, and the uncontended signal-and-test.

#include <KelvoBaseLib/DispatcherObject.h>

#include <benchmark/benchmark.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <semaphore>
#include <thread>

namespace {

using KelvoBaseLib::Event;
using KelvoBaseLib::Result;
using KelvoBaseLib::Semaphore;

// One-shot signals with the same two calls, so that one ping-pong serves
// every kind.
class AutoResetEventSignal {
 public:
  void Signal() { (void)event_.Set(); }
  void Wait() { (void)event_.Wait(); }

 private:
  Event event_{false};
};

class SemaphoreSignal {
 public:
  void Signal() { (void)semaphore_.Release(); }
  void Wait() { (void)semaphore_.Wait(); }

 private:
  Semaphore semaphore_{0, 1};
};

class BinarySemaphoreSignal {
 public:
  void Signal() { semaphore_.release(); }
  void Wait() { semaphore_.acquire(); }

 private:
  std::binary_semaphore semaphore_{0};
};

// The automatic-reset event one writes with a mutex and a condition variable.
class CondVarSignal {
 public:
  void Signal() {
    {
      std::lock_guard<std::mutex> hold(mutex_);
      set_ = true;
    }
    condition_.notify_one();
  }
  void Wait() {
    std::unique_lock<std::mutex> hold(mutex_);
    condition_.wait(hold, [this] { return set_; });
    set_ = false;
  }

 private:
  std::mutex mutex_;
  std::condition_variable condition_;
  bool set_ = false;
};

// One iteration is a round trip: this thread signals `ping`, a partner thread
// that waits for it signals `pong`, and this thread waits for that.
template <typename Signal>
void BM_PingPong(benchmark::State& state) {
  Signal ping;
  Signal pong;
  std::atomic<bool> stop{false};
  std::thread partner([&] {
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
}
BENCHMARK_TEMPLATE(BM_PingPong, AutoResetEventSignal)->UseRealTime();
BENCHMARK_TEMPLATE(BM_PingPong, SemaphoreSignal)->UseRealTime();
BENCHMARK_TEMPLATE(BM_PingPong, BinarySemaphoreSignal)->UseRealTime();
BENCHMARK_TEMPLATE(BM_PingPong, CondVarSignal)->UseRealTime();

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

}  // namespace
