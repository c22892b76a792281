// SPDX-License-Identifier: Apache-2.0
// BusyLoops.h: a machine kept busy beside a benchmark. Threads that spin
// without ever sleeping, as many as there are processors, stand for the
// other work of a loaded machine: every time slice a waiter gives away goes
// to them.

#ifndef KELVOBASELIB_BENCH_BUSYLOOPS_H_
#define KELVOBASELIB_BENCH_BUSYLOOPS_H_

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

namespace kelvo_bench {

inline unsigned ProcessorCount() {
  const unsigned count = std::thread::hardware_concurrency();
  return count == 0 ? 1 : count;
}

class BusyLoops {
 public:
  // Returns once every loop runs, so that what is measured next competes
  // with all of them.
  void Start(unsigned count) {
    stop_.store(false, std::memory_order_relaxed);
    running_.store(0, std::memory_order_relaxed);
    for (unsigned i = 0; i < count; ++i) {
      threads_.emplace_back([this] {
        running_.fetch_add(1, std::memory_order_relaxed);
        std::uint64_t spins = 0;
        while (!stop_.load(std::memory_order_relaxed)) {
          benchmark::DoNotOptimize(++spins);
        }
      });
    }
    while (running_.load(std::memory_order_relaxed) < count) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  void Stop() {
    stop_.store(true, std::memory_order_relaxed);
    for (std::thread& thread : threads_) thread.join();
    threads_.clear();
  }

 private:
  // On a cache line of its own: every loop reads it all the time, and a
  // lock measured beside them must not share its line.
  alignas(64) std::atomic<bool> stop_{false};
  std::atomic<unsigned> running_{0};
  std::vector<std::thread> threads_;
};

// `perProcessor` busy loops per processor for as long as the object lives.
class ScopedBusyLoops {
 public:
  explicit ScopedBusyLoops(unsigned perProcessor) {
    loops_.Start(perProcessor * ProcessorCount());
  }
  ~ScopedBusyLoops() { loops_.Stop(); }
  ScopedBusyLoops(const ScopedBusyLoops&) = delete;
  ScopedBusyLoops& operator=(const ScopedBusyLoops&) = delete;

 private:
  BusyLoops loops_;
};

// One set of busy loops for the benchmarks that ask for it, started by a
// benchmark's Setup and stopped by its Teardown, so that they run for that
// benchmark's repetitions only.
inline BusyLoops& SharedBusyLoops() {
  static BusyLoops loops;
  return loops;
}
inline void StartBusyLoops(const benchmark::State&) {
  SharedBusyLoops().Start(ProcessorCount());
}
inline void StopBusyLoops(const benchmark::State&) { SharedBusyLoops().Stop(); }

}  // namespace kelvo_bench

#endif  // KELVOBASELIB_BENCH_BUSYLOOPS_H_
