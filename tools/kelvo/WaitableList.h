// SPDX-License-Identifier: Apache-2.0
// WaitableList.h: a first-in, first-out list of untyped pointers that
// threads can wait on: a ListVoidPtr under a Gate and a Semaphore that says
// there is a batch to take, so that a taker sleeps until there is. A
// hand-off tries the Gate, and a taker looks at the Semaphore, a while
// before blocking on either (WaitableList.cpp says why). The pipeline's frame
// queue and its pool of free frames are both one.
//
// A batch is `batch` items (1 unless the list is made with more). The
// semaphore is released for a batch, not for each item: by the push that
// brings the list up to a batch, and by a taker that leaves a batch behind.
// So while the list holds a batch, either the semaphore has a count or a
// taker that took one has yet to look under the Gate, and that taker passes
// the count on. A taker that finds fewer items than it asked for (or none:
// TryTake takes without a count) takes what is there, or waits again.
//
// Why batches: between two threads on two processors each hand-off moves
// the Gate's, the list's and the semaphore's cache lines from one processor
// to the other and wakes or grants the waiter, whatever the items cost; a
// batch pays that once for all its items.
//
// Thread safety: every member may be called from any number of threads at
// once. Aligned to a cache line of its own, so that two lists that threads
// hand items through in opposite directions do not share one.

#ifndef KELVO_TOOLS_KELVO_WAITABLELIST_H_
#define KELVO_TOOLS_KELVO_WAITABLELIST_H_

#include <KelvoBaseLib/DispatcherObject.h>
#include <KelvoBaseLib/ListVoidPtr.h>
#include <KelvoBaseLib/Lock.h>
#include <KelvoBaseLib/Result.h>

#include <cstddef>
#include <cstdint>

namespace kelvo {

// The cache line of the processors the tool runs on (x86-64 and AArch64).
constexpr std::size_t kCacheLine = 64;

class alignas(kCacheLine) WaitableList {
 public:
  // Holds at most `capacity` items. Room for all of them is made here, so
  // that no push allocates later. A taker waits for `batch` items (clamped
  // to 1 to `capacity`).
  explicit WaitableList(std::int32_t capacity, std::uint32_t batch = 1);
  WaitableList(const WaitableList&) = delete;
  WaitableList& operator=(const WaitableList&) = delete;

  // OK, or why the list could not be made (NOT_ENOUGH_MEMORY for its room,
  // STATE_ERROR for its semaphore).
  KelvoBaseLib::Result Status() const;

  std::uint32_t Batch() const { return batch_; }

  // Appends an item: OK, it is queued; STATE_ERROR when the list already
  // holds `capacity` items, and it is not. A failed push queues nothing, so
  // the caller still owns what it pushed.
  KelvoBaseLib::Result Push(void* item);

  // Appends items[0..count) under one hold of the Gate: OK, all are queued;
  // STATE_ERROR when the list has no room for all of them, and none is.
  KelvoBaseLib::Result PushAll(void* const* items, std::uint32_t count);

  // Waits for a batch and removes the first item; null, without waiting
  // further, once `stop` is signalled.
  void* Take(KelvoBaseLib::DispatcherObject& stop);

  // Waits like Take, then removes the first items, at most `most`, into
  // `items` under one hold of the Gate: how many (0 once `stop` is
  // signalled). REQUIRES: `most` > 0.
  std::uint32_t TakeUpTo(KelvoBaseLib::DispatcherObject& stop, void** items,
                         std::uint32_t most);

  // The first item, or null when there is none; never waits.
  void* TryTake();

  std::uint32_t Count();

 private:
  friend struct WaitableListTestPeer;

  std::uint32_t PopUpTo(void** items, std::uint32_t most, bool counted);

  const std::uint32_t capacity_;
  const std::uint32_t batch_;
  KelvoBaseLib::Gate gate_;
  KelvoBaseLib::ListVoidPtr items_;  // guarded by gate_
  KelvoBaseLib::Semaphore counted_;  // released for a batch (see above)
  KelvoBaseLib::Result status_;
};

}  // namespace kelvo

#endif  // KELVO_TOOLS_KELVO_WAITABLELIST_H_
