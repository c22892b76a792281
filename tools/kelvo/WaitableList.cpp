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
  {
    LockScope hold(gate_);
    if (items_.GetCount() >= capacity_) {
      return Result(Result::STATE_ERROR, "the list already holds its %u items",
                    static_cast<unsigned>(capacity_));
    }
    const Result pushed = items_.PushBack(item);
    if (!pushed.IsOK()) return pushed;
  }
  // The count never runs ahead of the items (it is raised after a push and
  // lowered before a pop), so with the list within its capacity the count is
  // below its maximum and Release can fail only in the platform.
  if (counted_.Release()) {
    return Result(Result::STATE_ERROR,
                  "the count of items could not be raised");
  }
  return Result(Result::OK);
}

void* WaitableList::Take(KelvoBaseLib::DispatcherObject& stop) {
  for (;;) {
    if (stop.Wait_ms(0).IsOK()) return nullptr;
    if (counted_.Wait_ms(kStopPoll_ms).IsOK()) return PopCounted();
  }
}

void* WaitableList::TryTake() {
  if (!counted_.Wait_ms(0).IsOK()) return nullptr;
  return PopCounted();
}

std::uint32_t WaitableList::Count() {
  LockScope hold(gate_);
  return items_.GetCount();
}

// After a successful wait on the count: the list holds an item for us.
void* WaitableList::PopCounted() {
  LockScope hold(gate_);
  return items_.PopFront();
}

}  // namespace kelvo
