// SPDX-License-Identifier: Apache-2.0
#include "WaitableList.h"

#include <mutex>

#include "platform/Config.h"

namespace kelvo {

namespace {

using KelvoBaseLib::Gate;
using KelvoBaseLib::LockScope;
using KelvoBaseLib::Result;

// How long a taker sleeps on the semaphore before it looks at the stop
// signal again. A stop is seen at once by a taker that is about to wait;
// this only bounds how long one that already waits takes to notice.
constexpr std::uint32_t kStopPoll_ms = 20;

// How often a hand-off tries the Gate before it blocks on it. A Gate's
// blocking Lock sleeps at once when the gate is held, and between a
// producer and a consumer on two processors that turned every collision at
// the pool's gate into a convoy: the sleeper's wake-up put a system call
// into the other thread's next turn, which made the next collision likelier,
// and on a busy machine streams stayed at a fifth of their speed. The holder
// keeps the gate for a few dozen instructions; the tries outlast that.
constexpr int kGateTries = 32;

// How often a taker looks at the semaphore before it waits on it. A look
// that finds a count takes it in one compare-and-swap, and the releaser,
// finding nobody queued, signals in one too; a wait queues, and its release
// grants it through the semaphore's lock. And a waiter that outwaits its
// spin sleeps: its releaser then makes a system call, which makes the next
// wait longer, so a stream that had a thread interrupted once (by a timer,
// a busy machine) went on sleeping and waking for every batch, at a tenth
// of its speed. The looks outlast that: about 110 us on a virtual machine
// where a look and its pause take 55 ns and a wake-up up to 55 us. Half as
// many (57 us) did not, once several threads took from one list: the count
// went to a queued taker still waking, the others' looks ran out meanwhile
// and they queued too, and four producers and four consumers of 4 KiB
// frames stayed asleep at 0.15-0.35 of the standard pipeline's speed, 2.5
// times it with these.
constexpr int kLooks = 2048;

inline void Pause() {
#if KELVOBASELIB_PROCESSOR_X86
  __builtin_ia32_pause();
#elif KELVOBASELIB_PROCESSOR_AARCH64
  __asm__ __volatile__("yield" ::: "memory");
#endif
}

// Takes the gate, trying a while before it blocks (see kGateTries); the
// caller holds it once.
std::unique_lock<Gate> TakeGate(Gate& gate) {
  for (int i = 0; i < kGateTries; ++i) {
    if (gate.try_lock()) return std::unique_lock<Gate>(gate, std::adopt_lock);
    Pause();
  }
  return std::unique_lock<Gate>(gate);
}

std::uint32_t Clamped(std::uint32_t batch, std::uint32_t capacity) {
  if (batch > capacity) batch = capacity;
  return batch > 0 ? batch : 1;
}

}  // namespace

WaitableList::WaitableList(std::int32_t capacity, std::uint32_t batch)
    : capacity_(capacity > 0 ? static_cast<std::uint32_t>(capacity) : 0),
      batch_(Clamped(batch, capacity_)),
      counted_(0, capacity),
      status_(Result::OK) {
  // The list grows by 16 slots at a time: fill it to its capacity once.
  for (std::uint32_t i = 0; i < capacity_ && status_.IsOK(); ++i) {
    status_ = items_.PushBack(nullptr);
  }
  while (!items_.IsEmpty()) items_.PopFront();
  // A semaphore that was made takes a release while its count is 0 (and
  // gives it back to the wait); one that was not refuses it.
  if (status_.IsOK()) {
    if (counted_.Release()) {
      status_ = Result(Result::STATE_ERROR,
                       "the semaphore of a list of %u items could not be made",
                       static_cast<unsigned>(capacity_));
    } else {
      (void)counted_.Wait_ms(0);
    }
  }
}

Result WaitableList::Status() const { return status_; }

Result WaitableList::Push(void* item) { return PushAll(&item, 1); }

Result WaitableList::PushAll(void* const* items, std::uint32_t count) {
  bool reachedBatch = false;
  {
    const std::unique_lock<Gate> hold = TakeGate(gate_);
    const std::uint32_t before = items_.GetCount();
    if (count > capacity_ - before) {
      return Result(
          Result::STATE_ERROR, "the list already holds %u of %u items",
          static_cast<unsigned>(before), static_cast<unsigned>(capacity_));
    }
    for (std::uint32_t i = 0; i < count; ++i) {
      // Room was made for the capacity: no push allocates, none fails.
      const Result pushed = items_.PushBack(items[i]);
      if (!pushed.IsOK()) return pushed;
    }
    reachedBatch = before < batch_ && before + count >= batch_;
  }
  // A list that held a batch already has a count, or a taker about to look
  // that will see these items too. The semaphore exists (see Status), so
  // Release fails only with its count at the maximum, the capacity: counts
  // that TryTake ran ahead of the batches. They let takers look under the
  // Gate as often as the list can hold items, these included, so the items
  // stay queued and the push has succeeded: a push reports a failure only
  // when it queued nothing.
  if (reachedBatch) (void)counted_.Release();
  return Result(Result::OK);
}

void* WaitableList::Take(KelvoBaseLib::DispatcherObject& stop) {
  void* item = nullptr;
  return TakeUpTo(stop, &item, 1) != 0 ? item : nullptr;
}

std::uint32_t WaitableList::TakeUpTo(KelvoBaseLib::DispatcherObject& stop,
                                     void** items, std::uint32_t most) {
  for (;;) {
    if (stop.Wait_ms(0).IsOK()) return 0;
    bool counted = false;
    for (int i = 0; i < kLooks && !counted; ++i) {
      counted = counted_.Wait_ms(0).IsOK();
      if (!counted) Pause();
    }
    if (!counted && !counted_.Wait_ms(kStopPoll_ms).IsOK()) continue;
    const std::uint32_t taken = PopUpTo(items, most, true);
    if (taken != 0) return taken;
  }
}

void* WaitableList::TryTake() {
  // Without a count the list may still hold items (fewer than a batch, or a
  // batch that a taker between its wait and its look will pass the count
  // on for): take one all the same.
  const bool counted = counted_.Wait_ms(0).IsOK();
  void* item = nullptr;
  return PopUpTo(&item, 1, counted) != 0 ? item : nullptr;
}

std::uint32_t WaitableList::Count() {
  LockScope hold(gate_);
  return items_.GetCount();
}

// After a wait on the semaphore (`counted`: it took a count): removes up to
// `most` items and, when it leaves a batch behind, passes the count on.
std::uint32_t WaitableList::PopUpTo(void** items, std::uint32_t most,
                                    bool counted) {
  std::uint32_t taken = 0;
  bool batchLeft = false;
  {
    const std::unique_lock<Gate> hold = TakeGate(gate_);
    while (taken < most && !items_.IsEmpty()) {
      items[taken++] = items_.PopFront();
    }
    batchLeft = items_.GetCount() >= batch_;
  }
  // As in PushAll, Release can fail only at the semaphore's maximum, whose
  // counts wake takers enough, and the items are taken either way.
  if (counted && batchLeft) (void)counted_.Release();
  return taken;
}

}  // namespace kelvo
