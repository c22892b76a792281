// SPDX-License-Identifier: Apache-2.0
// WaitableList.h: a first-in, first-out list of untyped pointers that
// threads can wait on: a ListVoidPtr under a Gate, held by LockScope, and a
// Semaphore counting the items, so that a taker sleeps until there is one.
// The pipeline's frame queue and its pool of free frames are both one.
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

  // Appends an item and counts it: OK; STATE_ERROR when the list already
  // holds `capacity` items (the item is then not added) or when the count
  // could not be raised (the item then stays in the list uncounted).
  KelvoBaseLib::Result Push(void* item);

  // Waits for an item and removes the first one; null, without waiting
  // further, once `stop` is signalled.
  void* Take(KelvoBaseLib::DispatcherObject& stop);

  // The first item, or null when there is none; never waits.
  void* TryTake();

  std::uint32_t Count();

 private:
  void* PopCounted();

  const std::uint32_t capacity_;
  KelvoBaseLib::Gate gate_;
  KelvoBaseLib::ListVoidPtr items_;  // guarded by gate_
  KelvoBaseLib::Semaphore counted_;  // one count per item in items_
  KelvoBaseLib::Result status_;
};

}  // namespace kelvo

#endif  // KELVO_TOOLS_KELVO_WAITABLELIST_H_
