// SPDX-License-Identifier: Apache-2.0
#include "WaitableList.h"

namespace kelvo {

namespace {

using KelvoBaseLib::LockScope;
using KelvoBaseLib::Result;

// How long a taker sleeps on the count before it looks at the stop signal
// again. A stop is seen at once by a taker that is about to wait; this only
// bounds how long one that already waits takes to notice.
constexpr std::uint32_t kStopPoll_ms = 20;
// How often a taker looks at the semaphore before it waits on it.
constexpr int kLooks = 256;

}  // namespace

WaitableList::WaitableList(std::int32_t capacity)
    : capacity_(capacity > 0 ? static_cast<std::uint32_t>(capacity) : 0),
      counted_(0, capacity),
      status_(Result::OK) {
  // The list grows by 16 slots at a time: fill it to its capacity once.
  for (std::uint32_t i = 0; i < capacity_ && status_.IsOK(); ++i) {
    status_ = items_.PushBack(nullptr);
  }
  while (!items_.IsEmpty()) items_.PopFront();
}

Result WaitableList::Status() const { return status_; }

Result WaitableList::Push(void* item) {
  bool wasEmpty = false;
  {
    LockScope hold(gate_);
    if (items_.GetCount() >= capacity_) {
      return Result(Result::STATE_ERROR, "the list already holds its %u items",
                    static_cast<unsigned>(capacity_));
    }
    wasEmpty = items_.IsEmpty();
    const Result pushed = items_.PushBack(item);
    if (!pushed.IsOK()) return pushed;
  }
  // A list that held items already has a count, or a taker about to look
  // that will see this item too. The count stays at most one above the
  // takers between their wait and their look, well below the capacity, so
  // Release can fail only in the platform.
  if (wasEmpty && counted_.Release()) {
    return Result(Result::STATE_ERROR,
                  "the semaphore of the items could not be released");
  }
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
    // Look a while before waiting: a count that comes meanwhile is taken in
    // the semaphore's one compare-and-swap, and its releaser, finding no
    // thread queued, signals in one too.
    bool counted = false;
    for (int i = 0; i < kLooks && !counted; ++i) {
      counted = counted_.Wait_ms(0).IsOK();
    }
    if (!counted && !counted_.Wait_ms(kStopPoll_ms).IsOK()) continue;
    const std::uint32_t taken = PopUpTo(items, most, true);
    if (taken != 0) return taken;
  }
}

void* WaitableList::TryTake() {
  // Without a count the list may still hold items that a taker between its
  // wait and its look will pass the count on for: take one all the same.
  const bool counted = counted_.Wait_ms(0).IsOK();
  void* item = nullptr;
  return PopUpTo(&item, 1, counted) != 0 ? item : nullptr;
}

std::uint32_t WaitableList::Count() {
  LockScope hold(gate_);
  return items_.GetCount();
}

// After a wait on the semaphore (`counted`: it took a count): removes up to
// `most` items and, when it leaves some behind, passes the count on.
std::uint32_t WaitableList::PopUpTo(void** items, std::uint32_t most,
                                    bool counted) {
  std::uint32_t taken = 0;
  bool left = false;
  {
    LockScope hold(gate_);
    while (taken < most && !items_.IsEmpty())
      items[taken++] = items_.PopFront();
    left = !items_.IsEmpty();
  }
  // As in Push, Release can fail only in the platform.
  if (counted && left) (void)counted_.Release();
  return taken;
}

}  // namespace kelvo
