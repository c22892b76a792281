// SPDX-License-Identifier: Apache-2.0
// Taking and giving back a reference: Shareable's Lock+Unlock beside a bare
// atomic increment and decrement and beside copying and dropping a
// std::shared_ptr.

#include <KelvoBaseLib/Shareable.h>

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <thread>

namespace {

using KelvoBaseLib::ILockable;
using KelvoBaseLib::Shareable;

struct Data {
  std::uint32_t words[4] = {};
};

class Payload final : public Shareable {
 public:
  Data data;
};

// libstdc++ counts shared_ptr references with plain arithmetic until the
// process starts its first thread. The programs this library serves are
// multi-threaded, so start one before any measurement.
void StartAThread() {
  static const bool started = [] {
    std::thread([] {}).join();
    return true;
  }();
  (void)started;
}

// Through the lock interface, as a LockScope or any generic holder calls it.
void BM_Shareable_LockUnlock(benchmark::State& state) {
  StartAThread();
  Payload* payload = new Payload;
  ILockable* object = payload;
  for (auto _ : state) {
    benchmark::DoNotOptimize(object);  // keep the calls virtual
    object->Lock();
    object->Unlock();
  }
  payload->Unlock();
}
BENCHMARK(BM_Shareable_LockUnlock);

// Through the final class: direct calls into the library, no table lookup.
void BM_Shareable_LockUnlockDirect(benchmark::State& state) {
  StartAThread();
  Payload* object = new Payload;
  for (auto _ : state) {
    benchmark::DoNotOptimize(object);
    object->Lock();
    object->Unlock();
  }
  object->Unlock();
}
BENCHMARK(BM_Shareable_LockUnlockDirect);

// What Lock and Unlock do at their core, inline: one atomic increment, one
// atomic decrement whose result is tested for the last release.
void BM_Atomic_IncrementDecrement(benchmark::State& state) {
  StartAThread();
  std::atomic<std::int32_t> count{1};
  for (auto _ : state) {
    count.fetch_add(1);
    if (count.fetch_sub(1) <= 1) std::abort();
  }
  benchmark::DoNotOptimize(count);
}
BENCHMARK(BM_Atomic_IncrementDecrement);

void BM_SharedPtr_CopyDrop(benchmark::State& state) {
  StartAThread();
  const std::shared_ptr<Data> owner = std::make_shared<Data>();
  for (auto _ : state) {
    std::shared_ptr<Data> copy(owner);
    benchmark::DoNotOptimize(copy);
  }
}
BENCHMARK(BM_SharedPtr_CopyDrop);

}  // namespace
