// SPDX-License-Identifier: Apache-2.0
// WaitableList.h: a first-in, first-out list of untyped pointers that
// threads can wait on: a ListVoidPtr under a Gate, held by LockScope, and a
// Semaphore that says there is something to take, so that a taker sleeps
// until there is. The pipeline's frame queue and its pool of free frames
// are both one.
//
// The semaphore is released for a batch, not for each item: by the push
// that finds the list empty, and by a taker that leaves items behind. While
// the list holds items, either the semaphore has a count or a taker that
// took one has yet to look under the Gate, and that taker passes the count
// on. A taker may thus find the list empty; it then waits again.
//
// Thread safety: every member may be called from any number of threads at
// once.

#ifndef KELVO_TOOLS_KELVO_WAITABLELIST_H_
#define KELVO_TOOLS_KELVO_WAITABLELIST_H_

#include <KelvoBaseLib/DispatcherObject.h>
#include <KelvoBaseLib/ListVoidPtr.h>
#include <KelvoBaseLib/Lock.h>
#include <KelvoBaseLib/Result.h>

#include <cstdint>

namespace kelvo {

class WaitableList {
 public:
  // Holds at most `capacity` items. Room for all of them is made here, so
  // that no push allocates later.
  explicit WaitableList(std::int32_t capacity);
  WaitableList(const WaitableList&) = delete;
  WaitableList& operator=(const WaitableList&) = delete;

  // OK, or why the list could not be made (NOT_ENOUGH_MEMORY).
  KelvoBaseLib::Result Status() const;

  // Appends an item: OK; STATE_ERROR when the list already holds `capacity`
  // items (the item is then not added) or when the semaphore could not be
  // released (the item then stays in the list, with no count for it).
  KelvoBaseLib::Result Push(void* item);

  // Waits for an item and removes the first one; null, without waiting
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
  std::uint32_t PopUpTo(void** items, std::uint32_t most, bool counted);

  const std::uint32_t capacity_;
  KelvoBaseLib::Gate gate_;
  KelvoBaseLib::ListVoidPtr items_;  // guarded by gate_
  KelvoBaseLib::Semaphore counted_;  // released for a batch (see above)
  KelvoBaseLib::Result status_;
};

}  // namespace kelvo

#endif  // KELVO_TOOLS_KELVO_WAITABLELIST_H_
