// SPDX-License-Identifier: Apache-2.0
// How the Gate and the automatic-reset Event scale with the number of
// threads, from one thread to four times as many threads as processors,
// beside the standard peers. bench/report plots these rows.

#include <KelvoBaseLib/DispatcherObject.h>
#include <KelvoBaseLib/Lock.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <semaphore>
#include <vector>

#include "BusyLoops.h"
#include "Signals.h"

namespace {

using kelvo_bench::AutoResetEventSignal;
using kelvo_bench::BinarySemaphoreSignal;
using kelvo_bench::CondVarSignal;
using kelvo_bench::OnOwnLine;
using KelvoBaseLib::Gate;

// 1, 2, 4, ... below the processor count, then the processor count and two
// and four times it, each made even so that every thread of a ping-pong run
// has a partner.
std::vector<int> ScalingThreadCounts() {
  int processors = static_cast<int>(kelvo_bench::ProcessorCount());
  processors += processors % 2;
  std::vector<int> counts;
  for (int count = 1; count < processors; count *= 2) counts.push_back(count);
  for (int factor : {1, 2, 4}) counts.push_back(processors * factor);
  return counts;
}

void ScalingThreads(benchmark::internal::Benchmark* benchmark) {
  for (int count : ScalingThreadCounts()) benchmark->Threads(count);
  benchmark->UseRealTime();
}

// ---------------------------------------------------------------------------
// Contention: every thread takes one shared lock around a tiny critical
// section. The time per iteration is the run's wall time over the
// Lock+Unlock pairs of all threads.

template <typename Mutex>
struct Guarded {
  Mutex mutex;
  long value = 0;
};

template <typename Mutex>
Guarded<Mutex>& SharedGuarded() {
  static Guarded<Mutex> guarded;
  return guarded;
}

template <typename Mutex>
void BM_Scaling_Lock(benchmark::State& state) {
  Guarded<Mutex>& guarded = SharedGuarded<Mutex>();
  for (auto _ : state) {
    guarded.mutex.lock();
    benchmark::DoNotOptimize(++guarded.value);
    guarded.mutex.unlock();
  }
}
BENCHMARK_TEMPLATE(BM_Scaling_Lock, Gate)->Apply(ScalingThreads);
BENCHMARK_TEMPLATE(BM_Scaling_Lock, std::recursive_mutex)
    ->Apply(ScalingThreads);
BENCHMARK_TEMPLATE(BM_Scaling_Lock, std::mutex)->Apply(ScalingThreads);

// ---------------------------------------------------------------------------
// Ping-pong: thread 2k and thread 2k+1 hand a signal back and forth over a
// pair of one-shot signals of their own; a thread alone signals itself. Each
// iteration of each thread is one wait satisfied by a signal, so the time
// per iteration is the run's wall time over all hand-offs.

// Each signal on a line of its own, as a user would lay out signals that
// two threads hand back and forth: the pairs are made one after the other,
// and a line shared with the other signal, or with another pair's, would
// move with every hand-off of its neighbour.
template <typename Signal>
struct SignalPair {
  OnOwnLine<Signal> ping;
  OnOwnLine<Signal> pong;
};

// Made by the benchmark's Setup, before its threads start, and dropped by
// its Teardown; every pair ends a run as it started, not signalled.
template <typename Signal>
std::vector<std::unique_ptr<SignalPair<Signal>>>& SignalPairs() {
  static std::vector<std::unique_ptr<SignalPair<Signal>>> pairs;
  return pairs;
}

template <typename Signal>
void MakeSignalPairs(const benchmark::State& state) {
  auto& pairs = SignalPairs<Signal>();
  pairs.clear();
  for (int i = 0; i < (state.threads() + 1) / 2; ++i) {
    pairs.push_back(std::make_unique<SignalPair<Signal>>());
  }
}

template <typename Signal>
void DropSignalPairs(const benchmark::State&) {
  SignalPairs<Signal>().clear();
}

template <typename Signal>
void BM_Scaling_PingPong(benchmark::State& state) {
  const int index = state.thread_index();
  SignalPair<Signal>& pair = *SignalPairs<Signal>()[index / 2];
  if ((index ^ 1) >= state.threads()) {
    for (auto _ : state) {
      pair.ping.value.Signal();
      pair.ping.value.Wait();
    }
  } else if (index % 2 == 0) {
    for (auto _ : state) {
      pair.ping.value.Signal();
      pair.pong.value.Wait();
    }
  } else {
    // Google Benchmark gives every thread the same number of iterations, so
    // the partner answers each signal and none is left over.
    for (auto _ : state) {
      pair.ping.value.Wait();
      pair.pong.value.Signal();
    }
  }
}

template <typename Signal>
void PingPongThreads(benchmark::internal::Benchmark* benchmark) {
  benchmark->Setup(MakeSignalPairs<Signal>);
  benchmark->Teardown(DropSignalPairs<Signal>);
  ScalingThreads(benchmark);
}

BENCHMARK_TEMPLATE(BM_Scaling_PingPong, AutoResetEventSignal)
    ->Apply(PingPongThreads<AutoResetEventSignal>);
BENCHMARK_TEMPLATE(BM_Scaling_PingPong, BinarySemaphoreSignal)
    ->Apply(PingPongThreads<BinarySemaphoreSignal>);
BENCHMARK_TEMPLATE(BM_Scaling_PingPong, CondVarSignal)
    ->Apply(PingPongThreads<CondVarSignal>);

}  // namespace
