// SPDX-License-Identifier: Apache-2.0
// The stream of the pipeline demonstration: set-up, producers, consumers and
// the supervising thread that waits for the stop.

#include "Pipeline.h"

#include <KelvoBaseLib/DispatcherObject.h>
#include <KelvoBaseLib/Lock.h>
#include <KelvoBaseLib/Memory.h>
#include <KelvoBaseLib/Ref.h>
#include <KelvoBaseLib/Result.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <system_error>
#include <thread>

#include "AlignedBuffer.h"
#include "FramePattern.h"
#include "FramePool.h"
#include "MemoryRoutines.h"
#include "StreamParameters.h"
#include "WaitableList.h"

namespace kelvo {

namespace {

using KelvoBaseLib::Event;
using KelvoBaseLib::Gate;
using KelvoBaseLib::LockScope;
using KelvoBaseLib::Ref;
using KelvoBaseLib::Result;
namespace Memory = KelvoBaseLib::Memory;
using Clock = std::chrono::steady_clock;

// The first bytes of every frame: its number and the number's complement,
// so that a stamp damaged or left over from another frame is recognised.
struct Stamp {
  std::uint32_t number;
  std::uint32_t check;
};
constexpr std::uint32_t kStampSize = sizeof(Stamp);
static_assert(kStampSize <= StreamParameters::kMinimumPayload,
              "the stamp fits a frame");

// Frame n carries pattern n mod kPatternCount: a frame filled for another
// number, or not filled at all, differs from what its stamp promises.
constexpr std::uint32_t kPatternCount = 4;

constexpr std::uint32_t kCheckBlock = kPipelineCheckBlock;

// The pool holds a frame for each thread and a few queued, within a budget
// of memory.
constexpr std::uint32_t kSpareFrames = 4;
constexpr std::uint64_t kPoolBudget = 512u << 20;

// Small frames are handed over in batches: a producer takes a batch of free
// frames from the pool once the consumers have given that many back, fills
// them and queues them together, and a consumer takes what is queued, up to
// a batch. Each hand-off between two processors costs the same (cache lines
// of the lists and semaphores moved over, a waiter woken), so a batch pays
// it once for several frames. A batch is at most kBatchBytes of frames, so
// that large frames still go one by one, and the pool holds two batches for
// each producer: one that it fills while the consumers check the other.
constexpr std::uint32_t kBatchBytes = 64u << 10;
constexpr std::uint32_t kMostBatch = 4;
static_assert(kMostBatch <= FramePool::kMostAcquired,
              "the pool hands out a whole batch at once");

constexpr std::uint32_t kSupervise_ms = 100;
constexpr double kStallSeconds = 30;
constexpr std::size_t kErrorsKept = 5;

std::string Describe(const Result& result) {
  std::string text = result.GetCodeString();
  if (result.GetDescription() != nullptr)
    text += std::string(": ") + result.GetDescription();
  return text;
}

// What the consumers compare frames with.
class Patterns {
 public:
  bool Make(std::uint32_t size) {
    std::uint32_t state = kPatternSeed;
    for (AlignedBuffer& pattern : expected_) {
      if (!pattern.Allocate(size, 0)) return false;
      FillPattern(pattern.Data(), kStampSize, size, state);
    }
    // The stamp is checked on its own; the first block's mask leaves it out
    // of the payload, the others see every byte.
    const std::uint32_t block = std::min(size, kCheckBlock);
    if (!firstMask_.Allocate(block, 0xFF) || !mask_.Allocate(block, 0xFF))
      return false;
    std::memset(firstMask_.Data(), 0, kStampSize);
    return true;
  }

  const unsigned char* Expected(std::uint32_t number) const {
    return expected_[number % kPatternCount].Data();
  }
  // The mask of the check block that starts at `offset`.
  const unsigned char* Mask(std::uint32_t offset) const {
    return offset == 0 ? firstMask_.Data() : mask_.Data();
  }

 private:
  AlignedBuffer expected_[kPatternCount];
  AlignedBuffer firstMask_;
  AlignedBuffer mask_;
};

class Stream {
 public:
  Stream(const PipelineConfig& config, std::uint32_t frameSize,
         std::uint32_t batch, const Patterns& patterns, FramePool& pool,
         WaitableList& queue)
      : config_(config),
        frameSize_(frameSize),
        batch_(batch),
        faulty_(config.frames / 2),
        patterns_(patterns),
        pool_(pool),
        queue_(queue),
        stop_(true),
        seen_(new (std::nothrow) std::atomic<unsigned char>[config.frames]()) {}

  // False when the record of frames seen could not be allocated.
  bool Ready() const { return seen_ != nullptr; }

  // The threads' bodies.
  void Produce();
  void Consume();

  // Waits for the stop, with a progress line if asked; returns the seconds
  // from the call to the stop.
  double Supervise(bool progress);

  // Records a failure and stops the stream.
  void Fail(const std::string& message);
  void SetStop();

  std::uint64_t Verified() const { return verified_.load(); }
  std::uint64_t Duplicated() const { return duplicated_.load(); }
  std::uint64_t Corrupted() const { return corrupted_.load(); }
  std::vector<std::string> Errors();

 private:
  void Fill(Frame& frame, std::uint32_t number);
  void Check(const Frame& frame);
  void ProducerDone() { producersDone_.fetch_add(1); }

  const PipelineConfig& config_;
  const std::uint32_t frameSize_;
  const std::uint32_t batch_;   // frames handed over at once, at most
  const std::uint32_t faulty_;  // the frame that config_.fault spoils
  const Patterns& patterns_;
  FramePool& pool_;
  WaitableList& queue_;
  Event stop_;  // manual reset: once set, every wait on it succeeds

  // What the producers count, and below on a line of its own what the
  // consumers count: each side changes its counters for every frame, and
  // one line shared would move between their processors each time.
  alignas(kCacheLine) std::atomic<std::uint32_t> next_{0};  // to produce
  std::atomic<std::uint32_t> producersDone_{0};
  std::atomic<std::uint64_t> queued_{0};
  alignas(kCacheLine) std::atomic<std::uint64_t> consumed_{0};
  std::atomic<std::uint64_t> verified_{0};
  std::atomic<std::uint64_t> duplicated_{0};
  std::atomic<std::uint64_t> corrupted_{0};
  std::unique_ptr<std::atomic<unsigned char>[]> seen_;  // per frame number

  alignas(kCacheLine) Gate errorsGate_;
  std::vector<std::string> errors_;  // guarded by errorsGate_
  std::size_t errorCount_ = 0;       // guarded by errorsGate_
};

void Stream::Fill(Frame& frame, std::uint32_t number) {
  using Fault = PipelineConfig::Fault;
  const bool spoil = config_.fault != Fault::kNone && number == faulty_;
  const std::uint32_t as =
      spoil && config_.fault == Fault::kDuplicate && number > 0 ? number - 1
                                                                : number;
  Memory::Copy(frame.Data(), patterns_.Expected(as), frameSize_);
  const Stamp stamp = {as, ~as};
  std::memcpy(frame.Data(), &stamp, kStampSize);
  if (spoil && config_.fault == Fault::kCorrupt)
    frame.Data()[frameSize_ - 1] ^= 0x10;
}

void Stream::Produce() {
  Frame* frames[kMostBatch];
  void* filled[kMostBatch];
  bool going = true;
  while (going && !stop_.Wait_ms(0).IsOK() &&
         next_.load(std::memory_order_relaxed) < config_.frames) {
    const std::uint32_t acquired = pool_.AcquireUpTo(stop_, frames, batch_);
    if (acquired == 0) break;  // stopped
    std::uint32_t count = 0;
    std::uint32_t first = 0;  // the number of filled[0]
    std::uint32_t i = 0;
    for (; i < acquired; ++i) {
      const std::uint32_t number = next_.fetch_add(1);
      if (number >= config_.frames) {
        going = false;
        break;
      }
      Fill(*frames[i], number);
      if (config_.fault == PipelineConfig::Fault::kDrop && number == faulty_) {
        frames[i]->Unlock();  // straight back to the pool
        continue;
      }
      if (count == 0) first = number;
      filled[count++] = frames[i];
    }
    for (; i < acquired; ++i) frames[i]->Unlock();  // not needed: back
    if (count == 0) continue;
    queued_.fetch_add(count);
    const Result pushed = queue_.PushAll(filled, count);
    if (!pushed.IsOK()) {
      queued_.fetch_sub(count);
      for (std::uint32_t k = 0; k < count; ++k) {
        static_cast<Frame*>(filled[k])->Unlock();
      }
      Fail(
          "queueing frame " + std::to_string(first) +
          (count > 1 ? " and " + std::to_string(count - 1) + " after it" : "") +
          ": " + Describe(pushed));
      break;
    }
  }
  ProducerDone();
}

void Stream::Check(const Frame& frame) {
  const unsigned char* data = frame.Data();
  Stamp stamp;
  std::memcpy(&stamp, data, kStampSize);
  if (stamp.check != ~stamp.number || stamp.number >= config_.frames) {
    corrupted_.fetch_add(1);
    return;
  }
  const unsigned char* expected = patterns_.Expected(stamp.number);
  bool intact = true;
  std::uint32_t offset = 0;
  for (; offset < frameSize_; offset += kCheckBlock) {
    const std::uint32_t count = std::min(kCheckBlock, frameSize_ - offset);
    intact = Memory::MaskAndCompare(data + offset, patterns_.Mask(offset),
                                    expected + offset, count) &&
             intact;
  }
  // A routine may leave the last byte of an odd count out of its comparison
  // (the default one does): compare that byte here. Only the last block can
  // be odd.
  if (frameSize_ % 2 != 0) {
    const std::uint32_t last = frameSize_ - 1;
    const std::uint32_t lastBlock = last - last % kCheckBlock;
    intact =
        intact && (data[last] & patterns_.Mask(lastBlock)[last - lastBlock]) ==
                      expected[last];
  }
  if (!intact) {
    corrupted_.fetch_add(1);
  } else if (seen_[stamp.number].exchange(1) != 0) {
    duplicated_.fetch_add(1);
  } else {
    verified_.fetch_add(1);
  }
}

void Stream::Consume() {
  void* taken[kMostBatch];
  for (;;) {
    const std::uint32_t count = queue_.TakeUpTo(stop_, taken, batch_);
    if (count == 0) break;  // stopped
    for (std::uint32_t i = 0; i < count; ++i) {
      // The producer's reference.
      Ref<Frame> frame = Ref<Frame>::Adopt(static_cast<Frame*>(taken[i]));
      Check(*frame);
      frame.Reset();  // the last release: the frame goes back to the pool
      if (consumed_.fetch_add(1) + 1 == config_.frames) SetStop();
    }
  }
}

double Stream::Supervise(bool progress) {
  const Clock::time_point start = Clock::now();
  Clock::time_point lastArrival = start;
  std::uint64_t lastConsumed = 0;
  bool lineShown = false;
  while (!stop_.Wait_ms(kSupervise_ms).IsOK()) {
    const Clock::time_point now = Clock::now();
    // Every producer is done and every frame it queued has come through
    // (read in that order): nothing more will come.
    if (producersDone_.load() == config_.producers &&
        consumed_.load() == queued_.load()) {
      SetStop();
      break;
    }
    const std::uint64_t consumed = consumed_.load();
    if (consumed != lastConsumed) {
      lastConsumed = consumed;
      lastArrival = now;
    } else if (std::chrono::duration<double>(now - lastArrival).count() >
               kStallSeconds) {
      Fail("no frame came through for " +
           std::to_string(static_cast<int>(kStallSeconds)) + " s");
      break;
    }
    if (progress) {
      const double seconds = std::chrono::duration<double>(now - start).count();
      std::fprintf(stderr, "\r  %llu of %lu frames, %.2f GB/s   ",
                   static_cast<unsigned long long>(consumed),
                   static_cast<unsigned long>(config_.frames),
                   seconds > 0 ? static_cast<double>(consumed) * frameSize_ /
                                     seconds / 1e9
                               : 0.0);
      std::fflush(stderr);
      lineShown = true;
    }
  }
  const double seconds =
      std::chrono::duration<double>(Clock::now() - start).count();
  if (lineShown) std::fprintf(stderr, "\r%60s\r", "");
  return seconds;
}

void Stream::Fail(const std::string& message) {
  {
    LockScope hold(errorsGate_);
    if (errors_.size() < kErrorsKept) errors_.push_back(message);
    ++errorCount_;
  }
  SetStop();
}

void Stream::SetStop() {
  const Result set = stop_.Set();
  if (set.IsOK()) return;
  // Without the stop the threads end only as the frames run out.
  LockScope hold(errorsGate_);
  if (errors_.size() < kErrorsKept)
    errors_.push_back("stopping the stream: " + Describe(set));
  ++errorCount_;
}

std::vector<std::string> Stream::Errors() {
  LockScope hold(errorsGate_);
  std::vector<std::string> errors = errors_;
  if (errorCount_ > errors_.size()) {
    errors.push_back("and " + std::to_string(errorCount_ - errors_.size()) +
                     " more");
  }
  return errors;
}

std::uint32_t PoolSize(const PipelineConfig& config, std::uint32_t frameSize) {
  const std::uint64_t wanted = static_cast<std::uint64_t>(config.producers) +
                               config.consumers + kSpareFrames;
  const std::uint64_t affordable =
      std::max<std::uint64_t>(2, kPoolBudget / frameSize);
  return static_cast<std::uint32_t>(std::min(wanted, affordable));
}

std::uint32_t BatchSize(const PipelineConfig& config, std::uint32_t frameSize,
                        std::uint32_t poolSize) {
  const std::uint32_t batch = std::min(
      {kMostBatch, kBatchBytes / frameSize, poolSize / (2 * config.producers)});
  return std::max<std::uint32_t>(batch, 1);
}

}  // namespace

const char* PreparePipelineRoutines(std::uint32_t frameSize) {
  KelvoBaseLib::Memory::InstallFastest(frameSize);
  return MaskAndCompareRoutineName(KelvoBaseLib::Memory::MaskAndCompare);
}

PipelineReport RunPipeline(const PipelineConfig& config) {
  PipelineReport report;
  if (config.frames == 0 || config.producers == 0 || config.consumers == 0) {
    report.setupError = "a stream needs frames, a producer and a consumer";
    return report;
  }

  StreamParameters parameters;
  if (const KelvoBaseLib::DeviceParameter* invalid =
          parameters.FirstInvalid()) {
    report.setupError = "the description of parameter " +
                        std::to_string(invalid->GetId()) + " is not valid";
    return report;
  }
  const Result configured = parameters.Configure(config.frameSize);
  if (configured.IsFailure()) {
    report.setupError = "stream parameters: " + Describe(configured);
    return report;
  }
  if (const KelvoBaseLib::DeviceParameter* invalid =
          parameters.FirstInvalid()) {
    report.setupError = "parameter " + std::to_string(invalid->GetId()) +
                        " is not valid once set";
    return report;
  }
  report.deviceName = parameters.DeviceName();
  report.width = parameters.Width();
  report.height = parameters.Height();
  report.pixelFormat = parameters.PixelFormat();
  report.payloadSize = parameters.PayloadSize();
  const std::uint32_t frameSize = report.payloadSize;

  Patterns patterns;
  if (!patterns.Make(frameSize)) {
    report.setupError = "cannot allocate the test patterns";
    return report;
  }
  const std::uint32_t poolSize = PoolSize(config, frameSize);
  const std::uint32_t batch = BatchSize(config, frameSize, poolSize);
  FramePool pool(poolSize, frameSize, batch);
  if (pool.Status().IsFailure()) {
    report.setupError = "frame pool: " + Describe(pool.Status());
    return report;
  }
  WaitableList queue(static_cast<std::int32_t>(poolSize));
  if (queue.Status().IsFailure()) {
    report.setupError = "frame queue: " + Describe(queue.Status());
    return report;
  }
  report.poolSize = pool.Size();

  Stream stream(config, frameSize, batch, patterns, pool, queue);
  if (!stream.Ready()) {
    report.setupError = "cannot allocate the record of " +
                        std::to_string(config.frames) + " frames";
    return report;
  }
  std::vector<std::thread> threads;
  try {
    for (std::uint32_t i = 0; i < config.consumers + config.producers; ++i) {
      const bool consumer = i < config.consumers;
      threads.emplace_back([&config, &stream, consumer, i] {
        if (config.threadStarted != nullptr) config.threadStarted(i);
        if (consumer) {
          stream.Consume();
        } else {
          stream.Produce();
        }
      });
    }
    report.seconds = stream.Supervise(config.progress);
  } catch (const std::system_error& error) {
    stream.Fail(std::string("starting a thread: ") + error.what());
  }
  for (std::thread& thread : threads) thread.join();

  // Frames still queued after an early stop go back to the pool.
  while (void* item = queue.TryTake()) static_cast<Frame*>(item)->Unlock();

  report.verified = stream.Verified();
  report.duplicated = stream.Duplicated();
  report.corrupted = stream.Corrupted();
  report.lost = config.frames - report.verified;
  report.buffersBack = pool.FreeCount();
  report.errors = stream.Errors();
  if (pool.Misdelivered() != 0) {
    report.errors.push_back(std::to_string(pool.Misdelivered()) +
                            " frames came back through a wrong destination");
  }
  return report;
}

}  // namespace kelvo
