// SPDX-License-Identifier: Apache-2.0
// ListVoidPtr beside std::deque<void*>, the standard double-ended queue a
// user would pick instead: a queue in steady state (PushBack + PopFront at a
// constant depth) and filling a list from empty.

#include <KelvoBaseLib/ListVoidPtr.h>
#include <KelvoBaseLib/Result.h>

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <new>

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
  // As a caller pushes: the Result tested ([[nodiscard]]).
  static bool CheckedPushBack(Container& list, void* item) {
    return list.PushBack(item).IsOK();
  }
  static void* PopFront(Container& list) { return list.PopFront(); }
};

struct DequeOps {
  using Container = std::deque<void*>;
  static void PushBack(Container& deque, void* item) { deque.push_back(item); }
  static bool CheckedPushBack(Container& deque, void* item) {
    deque.push_back(item);
    return true;
  }
  static void* PopFront(Container& deque) {
    void* item = deque.front();
    deque.pop_front();
    return item;
  }
};

// The bound: the ring a user would write for a queue of pointers, with a
// power-of-two capacity that doubles when full, so that a slot is a mask
// away; a push reports whether it could grow.
class PointerRing {
 public:
  PointerRing() = default;
  PointerRing(const PointerRing&) = delete;
  PointerRing& operator=(const PointerRing&) = delete;
  ~PointerRing() { delete[] slots_; }

  bool PushBack(void* item) {
    if (count_ == capacity_ && !Grow()) return false;
    slots_[(head_ + count_) & (capacity_ - 1)] = item;
    ++count_;
    return true;
  }
  void* PopFront() {
    void* const item = slots_[head_];
    head_ = (head_ + 1) & (capacity_ - 1);
    --count_;
    return item;
  }

 private:
  bool Grow() {
    const std::size_t capacity = capacity_ == 0 ? 16 : 2 * capacity_;
    void** slots = new (std::nothrow) void*[capacity];
    if (slots == nullptr) return false;
    for (std::size_t i = 0; i < count_; ++i) {
      slots[i] = slots_[(head_ + i) & (capacity_ - 1)];
    }
    delete[] slots_;
    slots_ = slots;
    capacity_ = capacity;
    head_ = 0;
    return true;
  }

  void** slots_ = nullptr;
  std::size_t capacity_ = 0;
  std::size_t head_ = 0;
  std::size_t count_ = 0;
};

struct RingOps {
  using Container = PointerRing;
  static void PushBack(Container& ring, void* item) {
    (void)ring.PushBack(item);
  }
  static bool CheckedPushBack(Container& ring, void* item) {
    return ring.PushBack(item);
  }
  static void* PopFront(Container& ring) { return ring.PopFront(); }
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

// The queue as a caller writes it: every push's result checked, in a plain
// benchmark function (no alignment of its own, wherever the linker put it).
template <typename Ops>
void BM_CheckedQueue(benchmark::State& state) {
  typename Ops::Container queue;
  const std::int64_t depth = state.range(0);
  for (std::int64_t n = 0; n < depth; ++n) {
    if (!Ops::CheckedPushBack(queue, Item(n))) {
      state.SkipWithError("a push failed");
      return;
    }
  }
  std::int64_t next = depth;
  for (auto _ : state) {
    if (!Ops::CheckedPushBack(queue, Item(next++))) {
      state.SkipWithError("a push failed");
      break;
    }
    benchmark::DoNotOptimize(Ops::PopFront(queue));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK_TEMPLATE(BM_CheckedQueue, ListOps)->Arg(1)->Arg(100)->Arg(10000);
BENCHMARK_TEMPLATE(BM_CheckedQueue, DequeOps)->Arg(1)->Arg(100)->Arg(10000);
BENCHMARK_TEMPLATE(BM_CheckedQueue, RingOps)->Arg(1)->Arg(100)->Arg(10000);

// The same checked queue in other shapes a caller writes, each as a plain
// benchmark function:
//   - Escaped: every push and pop made by a function the compiler does not
//     inline, which gets the container by reference;
//   - SelfPushed: the container's own address pushed first (and kept in it),
//     so it escapes and every store into the slots may change its fields;
//   - CapacityEdge: filled to exactly the list's first capacity (16), so the
//     first push grows it, and the head wraps every 32 iterations after;
//   - PoppedUsed: every popped pointer folded into a value the loop carries,
//     instead of handed to DoNotOptimize.
enum class Shape { kEscaped, kSelfPushed, kCapacityEdge, kPoppedUsed };

template <typename Ops>
__attribute__((noinline)) bool EscapedStep(typename Ops::Container& queue,
                                           void* item, void** popped) {
  if (!Ops::CheckedPushBack(queue, item)) return false;
  *popped = Ops::PopFront(queue);
  return true;
}

template <typename Ops, Shape kShape>
void BM_CallerShape(benchmark::State& state) {
  typename Ops::Container queue;
  const std::int64_t depth = kShape == Shape::kCapacityEdge ? 16 : 100;
  bool pushed = true;
  if (kShape == Shape::kSelfPushed) {
    pushed = Ops::CheckedPushBack(queue, &queue);
  }
  for (std::int64_t n = kShape == Shape::kSelfPushed ? 1 : 0; n < depth; ++n) {
    pushed = Ops::CheckedPushBack(queue, Item(n)) && pushed;
  }
  if (!pushed) {
    state.SkipWithError("a push failed");
    return;
  }
  std::int64_t next = depth;
  std::uintptr_t folded = 0;
  for (auto _ : state) {
    void* item = Item(next++);
    if (kShape == Shape::kEscaped) {
      void* popped = nullptr;
      if (!EscapedStep<Ops>(queue, item, &popped)) {
        state.SkipWithError("a push failed");
        break;
      }
      benchmark::DoNotOptimize(popped);
      continue;
    }
    if (!Ops::CheckedPushBack(queue, item)) {
      state.SkipWithError("a push failed");
      break;
    }
    if (kShape == Shape::kPoppedUsed) {
      folded += reinterpret_cast<std::uintptr_t>(Ops::PopFront(queue));
    } else {
      benchmark::DoNotOptimize(Ops::PopFront(queue));
    }
  }
  benchmark::DoNotOptimize(folded);
  state.SetItemsProcessed(state.iterations());
}
#define KELVO_BENCH_CALLER_SHAPE(shape)                      \
  BENCHMARK_TEMPLATE(BM_CallerShape, ListOps, Shape::shape); \
  BENCHMARK_TEMPLATE(BM_CallerShape, DequeOps, Shape::shape)
KELVO_BENCH_CALLER_SHAPE(kEscaped);
KELVO_BENCH_CALLER_SHAPE(kSelfPushed);
KELVO_BENCH_CALLER_SHAPE(kCapacityEdge);
KELVO_BENCH_CALLER_SHAPE(kPoppedUsed);
#undef KELVO_BENCH_CALLER_SHAPE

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
