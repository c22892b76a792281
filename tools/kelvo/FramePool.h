// SPDX-License-Identifier: Apache-2.0
// FramePool.h: frame buffers that come back to their pool on their last
// release.
//
// A Frame is a Dynamic object: whoever holds it gives it back with Unlock,
// and the Unlock that gives back the last reference hands it to the most
// recently pushed message destination instead of destroying it. The pool is
// that destination's handler: Acquire pushes the destination anew each time
// it hands a frame out, and HandleMessage puts the frame back on the free
// list. A frame released with no destination left (the pool's destructor
// does that) is destroyed.
//
// Thread safety: Acquire, HandleMessage (that is, the last Unlock of a frame)
// and the counters may run on any number of threads at once. A frame is
// used by one thread at a time: it passes from thread to thread through a
// lock (the queue's Gate), which also orders the push of its destination
// before its last release.

#ifndef KELVO_TOOLS_KELVO_FRAMEPOOL_H_
#define KELVO_TOOLS_KELVO_FRAMEPOOL_H_

#include <KelvoBaseLib/DispatcherObject.h>
#include <KelvoBaseLib/Result.h>
#include <KelvoBaseLib/Shareable.h>

#include <atomic>
#include <cstdint>

#include "AlignedBuffer.h"
#include "WaitableList.h"

namespace kelvo {

// On cache lines of its own: its producer pushes its destination while a
// consumer gives back the last reference of the frame made beside it.
class alignas(kCacheLine) Frame final : public KelvoBaseLib::Dynamic {
 public:
  // A frame of `size` bytes with the pool's number `index`, holding one
  // reference; null when the memory cannot be had.
  static Frame* Create(std::uint32_t index, std::uint32_t size);

  std::uint32_t Index() const { return index_; }
  unsigned char* Data() const { return buffer_.Data(); }
  std::uint32_t Size() const {
    return static_cast<std::uint32_t>(buffer_.Size());
  }

 private:
  explicit Frame(std::uint32_t index) : index_(index) {}
  ~Frame() override = default;  // only through the last Unlock

  AlignedBuffer buffer_;
  const std::uint32_t index_;
};

class FramePool final : public KelvoBaseLib::IMessageHandler {
 public:
  // `count` frames of `frameSize` bytes each; see Status. Acquire and
  // AcquireUpTo wait until `batch` frames are free (see WaitableList.h).
  FramePool(std::uint32_t count, std::uint32_t frameSize,
            std::uint32_t batch = 1);
  FramePool(const FramePool&) = delete;
  FramePool& operator=(const FramePool&) = delete;
  // Destroys the frames that are back. Frames still out must not be
  // released afterwards: their destination names this pool.
  ~FramePool() override;

  // OK, or why not every frame could be made.
  KelvoBaseLib::Result Status() const { return status_; }

  // Waits for a free frame and hands it out with its one reference, its way
  // back pushed; null once `stop` is signalled.
  Frame* Acquire(KelvoBaseLib::DispatcherObject& stop);
  // The same for up to `most` frames at once, taken under one hold of the
  // pool's lock, into `frames`: how many (0 once `stop` is signalled).
  // REQUIRES: 0 < `most` <= kMostAcquired.
  static constexpr std::uint32_t kMostAcquired = 16;
  std::uint32_t AcquireUpTo(KelvoBaseLib::DispatcherObject& stop,
                            Frame** frames, std::uint32_t most);

  std::uint32_t Size() const { return size_; }
  std::uint32_t FreeCount() { return free_.Count(); }
  // Last releases whose frame could not be put back, or whose destination
  // did not name it: each is a frame missing from the pool for good.
  std::uint32_t Misdelivered() const { return misdelivered_.load(); }

  // The last release of a frame handed out by Acquire.
  void HandleMessage(std::uintptr_t context,
                     KelvoBaseLib::Message* message) override;

 private:
  friend struct FramePoolTestPeer;

  WaitableList free_;
  std::uint32_t size_ = 0;
  std::atomic<std::uint32_t> misdelivered_{0};
  KelvoBaseLib::Result status_;
};

}  // namespace kelvo

#endif  // KELVO_TOOLS_KELVO_FRAMEPOOL_H_
