// SPDX-License-Identifier: Apache-2.0
// Gate and LockScope beside the standard mutexes.

#include <KelvoBaseLib/Lock.h>

#include <benchmark/benchmark.h>

#include <mutex>

#include "BusyLoops.h"

namespace {

using KelvoBaseLib::Gate;
using KelvoBaseLib::LockScope;

// One lock shared by all threads of a multi-threaded run. A function-local
// static so the library itself keeps no static initialiser for it.
template <typename Lock>
Lock& SharedLock() {
  static Lock lock;
  return lock;
}

// Uncontended (1 thread) and contended (4 threads) Lock+Unlock, with a tiny
// critical section so that contention is real.
void BM_Gate_LockUnlock(benchmark::State& state) {
  Gate& gate = SharedLock<Gate>();
  long counter = 0;
  for (auto _ : state) {
    gate.Lock();
    benchmark::DoNotOptimize(++counter);
    gate.Unlock();
  }
}
BENCHMARK(BM_Gate_LockUnlock)->Threads(1)->Threads(4)->UseRealTime();

template <typename Mutex>
void BM_Std_LockUnlock(benchmark::State& state) {
  Mutex& mutex = SharedLock<Mutex>();
  long counter = 0;
  for (auto _ : state) {
    mutex.lock();
    benchmark::DoNotOptimize(++counter);
    mutex.unlock();
  }
}
BENCHMARK_TEMPLATE(BM_Std_LockUnlock, std::recursive_mutex)
    ->Threads(1)
    ->Threads(4)
    ->UseRealTime();
BENCHMARK_TEMPLATE(BM_Std_LockUnlock, std::mutex)
    ->Threads(1)
    ->Threads(4)
    ->UseRealTime();

// The same contention with a busy loop per processor beside it: a waiter
// that spins or yields gives its time slice to the busy loops, and the
// owner it waits for may be the one that lost its processor.
BENCHMARK(BM_Gate_LockUnlock)
    ->Name("BM_Gate_LockUnlock/busy")
    ->Setup(kelvo_bench::StartBusyLoops)
    ->Teardown(kelvo_bench::StopBusyLoops)
    ->Threads(4)
    ->UseRealTime();
BENCHMARK_TEMPLATE(BM_Std_LockUnlock, std::recursive_mutex)
    ->Name("BM_Std_LockUnlock<std::recursive_mutex>/busy")
    ->Setup(kelvo_bench::StartBusyLoops)
    ->Teardown(kelvo_bench::StopBusyLoops)
    ->Threads(4)
    ->UseRealTime();
BENCHMARK_TEMPLATE(BM_Std_LockUnlock, std::mutex)
    ->Name("BM_Std_LockUnlock<std::mutex>/busy")
    ->Setup(kelvo_bench::StartBusyLoops)
    ->Teardown(kelvo_bench::StopBusyLoops)
    ->Threads(4)
    ->UseRealTime();

void BM_Gate_Reentry(benchmark::State& state) {
  Gate gate;
  gate.Lock();
  for (auto _ : state) {
    gate.Lock();
    gate.Unlock();
  }
  gate.Unlock();
}
BENCHMARK(BM_Gate_Reentry);

void BM_Std_RecursiveReentry(benchmark::State& state) {
  std::recursive_mutex mutex;
  mutex.lock();
  for (auto _ : state) {
    mutex.lock();
    mutex.unlock();
  }
  mutex.unlock();
}
BENCHMARK(BM_Std_RecursiveReentry);

void BM_LockScope_OverGate(benchmark::State& state) {
  Gate gate;
  for (auto _ : state) {
    LockScope hold(gate);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_LockScope_OverGate);

void BM_LockGuard_OverRecursiveMutex(benchmark::State& state) {
  std::recursive_mutex mutex;
  for (auto _ : state) {
    std::lock_guard<std::recursive_mutex> hold(mutex);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_LockGuard_OverRecursiveMutex);

}  // namespace
