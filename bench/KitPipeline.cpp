// SPDX-License-Identifier: Apache-2.0
// The kit's stream (KitPipeline.h), public headers only. The shape is the
// standard library's pipeline of bench_pipeline.cpp, piece for piece: the
// same stamp, patterns and pool size (StreamShape.h) and record of frames
// seen.

#include "KitPipeline.h"

#include <KelvoBaseLib/KelvoBaseLib.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace kit {
namespace {

using namespace KelvoBaseLib;

using stream_shape::kPatternCount;
using stream_shape::kSpareFrames;
using stream_shape::kStampSize;
using stream_shape::Stamp;

class Frame : public Dynamic {
 public:
  explicit Frame(std::uint32_t size) : bytes(size) {}
  std::vector<unsigned char> bytes;
};

// Takes a signal; a failed wait (which a valid semaphore never gives) is
// tried again.
void Take(Semaphore& semaphore) {
  while (!semaphore.Wait().IsOK()) {
  }
}

// Every frame made at the start; a frame comes back through HandleMessage
// when its last reference is given back.
class FramePool : public IMessageHandler {
 public:
  FramePool(std::uint32_t count, std::uint32_t size)
      : available_(0, static_cast<std::int32_t>(count)) {
    for (std::uint32_t i = 0; i < count; ++i) Put(new Frame(size));
  }
  ~FramePool() override {
    LockScope hold(gate_);
    while (void* frame = free_.PopFront()) {
      static_cast<Frame*>(frame)->Unlock();  // no destination left: deleted
    }
  }

  Ref<Frame> Acquire() {
    Take(available_);
    Frame* frame;
    {
      LockScope hold(gate_);
      frame = static_cast<Frame*>(free_.PopFront());
    }
    (void)frame->destinations.Push(MessageDst(0, this));
    return Ref<Frame>::Adopt(frame);
  }
  void HandleMessage(std::uintptr_t, Message* message) override {
    Put(static_cast<Frame*>(static_cast<Dynamic*>(message->source)));
  }

 private:
  void Put(Frame* frame) {
    {
      LockScope hold(gate_);
      (void)free_.PushBack(frame);
    }
    (void)available_.Release();
  }

  Gate gate_;
  ListVoidPtr free_;
  Semaphore available_;
};

// Queued frames, each holding the reference it was pushed with; a null item
// tells a consumer to end.
class FrameQueue {
 public:
  FrameQueue() : queued_(0, 1 << 30) {}
  void Push(Frame* frame) {
    {
      LockScope hold(gate_);
      (void)items_.PushBack(frame);
    }
    (void)queued_.Release();
  }
  Frame* Pop() {
    Take(queued_);
    LockScope hold(gate_);
    return static_cast<Frame*>(items_.PopFront());
  }

 private:
  Gate gate_;
  ListVoidPtr items_;
  Semaphore queued_;
};

std::vector<std::vector<unsigned char>> Patterns(std::uint32_t size) {
  std::vector<std::vector<unsigned char>> patterns(
      kPatternCount, std::vector<unsigned char>(size));
  unsigned char* const starts[kPatternCount] = {
      patterns[0].data(), patterns[1].data(), patterns[2].data(),
      patterns[3].data()};
  stream_shape::FillPatterns(starts, size);
  return patterns;
}

}  // namespace

const char* PrepareKitRoutines(std::uint32_t size) {
  Memory::InstallFastest(size);
  static std::string names;
  names.clear();
  for (std::uint32_t i = 0; i < Memory::CopyRoutineCount(); ++i) {
    if (Memory::GetCopyRoutine(i).routine == Memory::Copy) {
      names = Memory::GetCopyRoutine(i).name;
    }
  }
  for (std::uint32_t i = 0; i < Memory::MaskAndCompareRoutineCount(); ++i) {
    const Memory::MaskAndCompareRoutineInfo info =
        Memory::GetMaskAndCompareRoutine(i);
    if (info.routine == Memory::MaskAndCompare) {
      names = names + ", " + info.name;
    }
  }
  return names.c_str();
}

stream_shape::StreamRun RunKitPipeline(std::uint32_t frames, std::uint32_t size,
                                       std::uint32_t producers,
                                       std::uint32_t consumers,
                                       void (*threadStarted)(std::uint32_t)) {
  stream_shape::StreamRun run;
  if (size < kStampSize) return run;
  const std::vector<std::vector<unsigned char>> patterns = Patterns(size);
  const std::vector<unsigned char> ones(size, 0xFF);
  FramePool pool(producers + consumers + kSpareFrames, size);
  FrameQueue queue;
  stream_shape::StreamRecord record(frames, producers);
  Event done(false);  // automatic reset

  auto produce = [&] {
    for (;;) {
      const std::uint32_t number = record.next.fetch_add(1);
      if (number >= frames) break;
      Ref<Frame> frame = pool.Acquire();
      unsigned char* data = frame->bytes.data();
      Memory::Copy(data, patterns[number % kPatternCount].data(), size);
      const Stamp stamp = {number, ~number};
      std::memcpy(data, &stamp, kStampSize);
      queue.Push(frame.Detach());  // the queue holds the reference
    }
    // The last producer to finish ends every consumer.
    if (record.producersLeft.fetch_sub(1) == 1) {
      for (std::uint32_t i = 0; i < consumers; ++i) queue.Push(nullptr);
    }
  };
  auto consume = [&] {
    while (Frame* taken = queue.Pop()) {
      {
        // Back to the pool at the end of this scope.
        const Ref<Frame> frame = Ref<Frame>::Adopt(taken);
        const unsigned char* data = frame->bytes.data();
        Stamp stamp;
        std::memcpy(&stamp, data, kStampSize);
        if (stamp.check == ~stamp.number && stamp.number < frames &&
            Memory::MaskAndCompare(
                data + kStampSize, ones.data(),
                patterns[stamp.number % kPatternCount].data() + kStampSize,
                size - kStampSize) &&
            record.seen[stamp.number].exchange(1) == 0) {
          record.verified.fetch_add(1);
        }
      }
      if (record.consumed.fetch_add(1) + 1 == frames) (void)done.Set();
    }
  };

  std::vector<std::thread> threads;
  for (std::uint32_t i = 0; i < consumers + producers; ++i) {
    const bool consumer = i < consumers;
    threads.emplace_back([&, consumer, i] {
      if (threadStarted != nullptr) threadStarted(i);
      if (consumer) {
        consume();
      } else {
        produce();
      }
    });
  }
  const auto start = std::chrono::steady_clock::now();
  while (!done.Wait().IsOK()) {
  }
  run.seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start)
          .count();
  for (std::thread& thread : threads) thread.join();
  run.verified = record.verified.load();
  run.ok = run.verified == frames;
  return run;
}

}  // namespace kit
