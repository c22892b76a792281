// SPDX-License-Identifier: Apache-2.0
#include "FramePool.h"

#include <new>

namespace kelvo {

using KelvoBaseLib::Dynamic;
using KelvoBaseLib::Message;
using KelvoBaseLib::MessageDst;
using KelvoBaseLib::Result;

Frame* Frame::Create(std::uint32_t index, std::uint32_t size) {
  Frame* frame = new (std::nothrow) Frame(index);
  if (frame == nullptr) return nullptr;
  if (!frame->buffer_.Allocate(size, 0)) {
    frame->Unlock();  // no destination: destroys it
    return nullptr;
  }
  return frame;
}

FramePool::FramePool(std::uint32_t count, std::uint32_t frameSize,
                     std::uint32_t batch)
    : free_(static_cast<std::int32_t>(count), batch), status_(free_.Status()) {
  for (std::uint32_t i = 0; i < count && status_.IsOK(); ++i) {
    Frame* frame = Frame::Create(i, frameSize);
    if (frame == nullptr) {
      status_ =
          Result(Result::NOT_ENOUGH_MEMORY, "frame %u of %u bytes",
                 static_cast<unsigned>(i), static_cast<unsigned>(frameSize));
      break;
    }
    status_ = free_.Push(frame);
    if (!status_.IsOK()) {
      frame->Unlock();
      break;
    }
    ++size_;
  }
}

FramePool::~FramePool() {
  while (void* item = free_.TryTake()) static_cast<Frame*>(item)->Unlock();
}

Frame* FramePool::Acquire(KelvoBaseLib::DispatcherObject& stop) {
  Frame* frame = nullptr;
  return AcquireUpTo(stop, &frame, 1) != 0 ? frame : nullptr;
}

std::uint32_t FramePool::AcquireUpTo(KelvoBaseLib::DispatcherObject& stop,
                                     Frame** frames, std::uint32_t most) {
  void* items[kMostAcquired];
  const std::uint32_t taken = free_.TakeUpTo(stop, items, most);
  for (std::uint32_t i = 0; i < taken; ++i) {
    Frame* frame = static_cast<Frame*>(items[i]);
    // One destination per hand-out: the frame is back in the pool and its
    // list empty, so the push cannot find the list full.
    (void)frame->destinations.Push(MessageDst(frame->Index(), this));
    frames[i] = frame;
  }
  return taken;
}

void FramePool::HandleMessage(std::uintptr_t context, Message* message) {
  // The source is the address of the frame's Dynamic part.
  Frame* frame = static_cast<Frame*>(static_cast<Dynamic*>(message->source));
  const bool routed = context == frame->Index();
  if (!free_.Push(frame).IsOK()) {
    // The pool cannot take it: its reference, with no destination left,
    // destroys it rather than leaking it.
    misdelivered_.fetch_add(1);
    frame->Unlock();
    return;
  }
  if (!routed) misdelivered_.fetch_add(1);
}

}  // namespace kelvo
