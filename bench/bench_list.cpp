// SPDX-License-Identifier: Apache-2.0
// ListVoidPtr beside std::deque<void*>, the standard double-ended queue a
// user would pick instead: a queue in steady state (PushBack + PopFront at a
// constant depth) and filling a list from empty.

#include <KelvoBaseLib/ListVoidPtr.h>
#include <KelvoBaseLib/Result.h>

#include <benchmark/benchmark.h>

#include <cstdint>
#include <deque>

namespace {

using KelvoBaseLib::ListVoidPtr;

void* Item(std::int64_t n) {
  return reinterpret_cast<void*>(static_cast<std::uintptr_t>(n + 1));
}

// The two containers behind one interface, so both benchmarks run the same
// loop.
struct ListOps {
  using Container = ListVoidPtr;
  static void PushBack(Container& list, void* item) {
    (void)list.PushBack(item);
  }
  static void* PopFront(Container& list) { return list.PopFront(); }
};

struct DequeOps {
  using Container = std::deque<void*>;
  static void PushBack(Container& deque, void* item) { deque.push_back(item); }
  static void* PopFront(Container& deque) {
    void* item = deque.front();
    deque.pop_front();
    return item;
  }
};

// One PushBack and one PopFront per iteration, with range(0) items held. The
// ring wraps over the same storage; the deque allocates and frees its blocks
// as the items move through them.
//
// A loop of a few cycles runs up to a third faster or slower according to
// where it lies relative to the processor's 64-byte fetch blocks, and that
// moves with every change to the other benchmark files linked before this
// one. Both peers start on a 64-byte boundary, so that their figures do not
// depend on the rest of the binary.
template <typename Ops>
__attribute__((aligned(64))) void BM_SteadyQueue(benchmark::State& state) {
  typename Ops::Container queue;
  const std::int64_t depth = state.range(0);
  for (std::int64_t n = 0; n < depth; ++n) Ops::PushBack(queue, Item(n));
  std::int64_t next = depth;
  for (auto _ : state) {
    Ops::PushBack(queue, Item(next++));
    benchmark::DoNotOptimize(Ops::PopFront(queue));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK_TEMPLATE(BM_SteadyQueue, ListOps)->Arg(1)->Arg(100)->Arg(10000);
BENCHMARK_TEMPLATE(BM_SteadyQueue, DequeOps)->Arg(1)->Arg(100)->Arg(10000);

// The Result that every push returns, made and dropped on its own: the part
// of a push's cost that lies outside the list.
void BM_PushResultAlone(benchmark::State& state) {
  for (auto _ : state) {
    const KelvoBaseLib::Result result(KelvoBaseLib::Result::OK);
    benchmark::DoNotOptimize(&result);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PushResultAlone);

// range(0) PushBacks into a new container, then its destruction. The list
// grows by 16 slots at a time, so its cost rises with the square of the
// count, where the deque's rises linearly.
template <typename Ops>
void BM_Fill(benchmark::State& state) {
  const std::int64_t count = state.range(0);
  for (auto _ : state) {
    typename Ops::Container container;
    for (std::int64_t n = 0; n < count; ++n) Ops::PushBack(container, Item(n));
    benchmark::DoNotOptimize(&container);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK_TEMPLATE(BM_Fill, ListOps)->Arg(1000)->Arg(10000)->Arg(100000);
BENCHMARK_TEMPLATE(BM_Fill, DequeOps)->Arg(1000)->Arg(10000)->Arg(100000);

}  // namespace
