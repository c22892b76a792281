// SPDX-License-Identifier: Apache-2.0
// The whole stream: the `kelvo pipeline` work (the tool's own code, run
// through kelvo::RunPipeline) beside the same pipeline made of the standard
// library: std::mutex with std::deque and std::counting_semaphore for the
// queue and the pool of free frames, frames that come back to the pool
// through std::shared_ptr deleters, memcpy to fill and memcmp to verify.
// Same frame counts, sizes, patterns and threads; every thread of a stream
// pinned to a processor of its own, since unpinned runs swing by up to 3x.
// Beside them the same stream as a program of the kit writes it against the
// public headers (KitPipeline.cpp). Each iteration is one stream, timed from
// the threads' start to the last frame checked; the rate is frames per second.
// The bound beside them: the tool's copies and checks over spinning
// single-producer rings.

#include <KelvoBaseLib/Memory.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <semaphore>
#include <string>
#include <thread>
#include <vector>

#include "AlignedBuffer.h"
#include "KitPipeline.h"
#include "MemoryRoutines.h"
#include "Pipeline.h"
#include "SlotsKept.h"
#include "StreamParameters.h"
#include "StreamShape.h"
#include "platform/Config.h"

#if KELVOBASELIB_PLATFORM_LINUX
#include <pthread.h>
#include <sched.h>
#endif

namespace {

using Clock = std::chrono::steady_clock;

// ---------------------------------------------------------------------------
// Pinning: thread k of a stream runs on the k-th processor this process may
// use (the benchmark's main thread, which only waits, is left alone).

#if KELVOBASELIB_PLATFORM_LINUX
std::vector<int> AllowedProcessors() {
  cpu_set_t set;
  CPU_ZERO(&set);
  std::vector<int> processors;
  if (sched_getaffinity(0, sizeof set, &set) != 0) return processors;
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
    if (CPU_ISSET(cpu, &set)) processors.push_back(cpu);
  }
  return processors;
}

const std::vector<int>& Processors() {
  static const std::vector<int> processors = AllowedProcessors();
  return processors;
}

void Pin(std::uint32_t thread) {
  const std::vector<int>& processors = Processors();
  if (processors.empty()) return;
  cpu_set_t set;
  CPU_ZERO(&set);
  CPU_SET(processors[thread % processors.size()], &set);
  (void)pthread_setaffinity_np(pthread_self(), sizeof set, &set);
}

std::size_t ProcessorCount() { return Processors().size(); }
#else
void Pin(std::uint32_t) {}
std::size_t ProcessorCount() { return std::thread::hardware_concurrency(); }
#endif

// ---------------------------------------------------------------------------
// The standard library's pipeline, built as the tool's is: the same stamp,
// the same four patterns, the same pool size, the same record of frames seen.

using stream_shape::kPatternCount;
using stream_shape::kSpareFrames;
using stream_shape::kStampSize;
using stream_shape::Stamp;
using stream_shape::StreamRun;

// The four patterns of StreamShape.h.
bool MakePatterns(kelvo::AlignedBuffer (&patterns)[kPatternCount],
                  std::uint32_t size) {
  unsigned char* starts[kPatternCount];
  for (std::uint32_t i = 0; i < kPatternCount; ++i) {
    if (!patterns[i].Allocate(size, 0)) return false;
    starts[i] = patterns[i].Data();
  }
  stream_shape::FillPatterns(starts, size);
  return true;
}

struct StdFrame {
  kelvo::AlignedBuffer buffer;
};

// libstdc++ 12's counting_semaphore can lose a wake-up: a consumer was seen
// asleep in acquire() for minutes with frames queued. So waits are taken in
// slices of 20 ms, as the tool's own lists look at their stop signal; a lost
// wake-up then costs one slice instead of the run.
constexpr auto kWaitSlice = std::chrono::milliseconds(20);

template <typename Semaphore>
void WaitFor(Semaphore& semaphore) {
  while (!semaphore.try_acquire_for(kWaitSlice)) {
  }
}

// Free frames; a frame handed out comes back through its deleter.
class StdPool {
 public:
  StdPool(std::uint32_t count, std::uint32_t size) : available_(0) {
    for (std::uint32_t i = 0; i < count; ++i) {
      frames_.push_back(std::make_unique<StdFrame>());
      if (!frames_.back()->buffer.Allocate(size, 0)) return;
      Put(frames_.back().get());
    }
    ok_ = true;
  }
  bool ok() const { return ok_; }

  std::shared_ptr<StdFrame> Acquire() {
    WaitFor(available_);
    StdFrame* frame;
    {
      std::lock_guard<std::mutex> hold(mutex_);
      frame = free_.front();
      free_.pop_front();
    }
    return std::shared_ptr<StdFrame>(frame,
                                     [this](StdFrame* back) { Put(back); });
  }

 private:
  void Put(StdFrame* frame) {
    {
      std::lock_guard<std::mutex> hold(mutex_);
      free_.push_back(frame);
    }
    available_.release();
  }

  std::vector<std::unique_ptr<StdFrame>> frames_;
  std::mutex mutex_;
  std::deque<StdFrame*> free_;
  std::counting_semaphore<> available_;
  bool ok_ = false;
};

// Queued frames; an empty one tells a consumer to end.
class StdQueue {
 public:
  void Push(std::shared_ptr<StdFrame> frame) {
    {
      std::lock_guard<std::mutex> hold(mutex_);
      items_.push_back(std::move(frame));
    }
    queued_.release();
  }
  std::shared_ptr<StdFrame> Take() {
    WaitFor(queued_);
    std::lock_guard<std::mutex> hold(mutex_);
    std::shared_ptr<StdFrame> frame = std::move(items_.front());
    items_.pop_front();
    return frame;
  }

 private:
  std::mutex mutex_;
  std::deque<std::shared_ptr<StdFrame>> items_;
  std::counting_semaphore<> queued_{0};
};

StreamRun RunStdPipeline(std::uint32_t frames, std::uint32_t size,
                         std::uint32_t producers, std::uint32_t consumers) {
  StreamRun run;
  kelvo::AlignedBuffer patterns[kPatternCount];
  if (!MakePatterns(patterns, size)) return run;
  StdPool pool(producers + consumers + kSpareFrames, size);
  if (!pool.ok()) return run;
  StdQueue queue;
  stream_shape::StreamRecord record(frames, producers);
  std::binary_semaphore done(0);

  auto produce = [&] {
    for (;;) {
      const std::uint32_t number = record.next.fetch_add(1);
      if (number >= frames) break;
      std::shared_ptr<StdFrame> frame = pool.Acquire();
      unsigned char* data = frame->buffer.Data();
      std::memcpy(data, patterns[number % kPatternCount].Data(), size);
      const Stamp stamp = {number, ~number};
      std::memcpy(data, &stamp, kStampSize);
      queue.Push(std::move(frame));
    }
    // The last producer to finish ends every consumer.
    if (record.producersLeft.fetch_sub(1) == 1) {
      for (std::uint32_t i = 0; i < consumers; ++i) queue.Push(nullptr);
    }
  };
  auto consume = [&] {
    while (std::shared_ptr<StdFrame> frame = queue.Take()) {
      const unsigned char* data = frame->buffer.Data();
      Stamp stamp;
      std::memcpy(&stamp, data, kStampSize);
      if (stamp.check == ~stamp.number && stamp.number < frames &&
          std::memcmp(
              data + kStampSize,
              patterns[stamp.number % kPatternCount].Data() + kStampSize,
              size - kStampSize) == 0 &&
          record.seen[stamp.number].exchange(1) == 0) {
        record.verified.fetch_add(1);
      }
      frame.reset();  // back to the pool
      if (record.consumed.fetch_add(1) + 1 == frames) done.release();
    }
  };

  std::vector<std::thread> threads;
  for (std::uint32_t i = 0; i < consumers + producers; ++i) {
    const bool consumer = i < consumers;
    threads.emplace_back([&, consumer, i] {
      Pin(i);
      if (consumer) {
        consume();
      } else {
        produce();
      }
    });
  }
  const Clock::time_point start = Clock::now();
  WaitFor(done);
  run.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  for (std::thread& thread : threads) thread.join();
  run.verified = record.verified.load();
  run.ok = run.verified == frames;
  return run;
}

// ---------------------------------------------------------------------------
// The bound: the tool's copies and checks (Memory::Copy to fill,
// Memory::MaskAndCompare over the same check blocks and masks) with nothing
// between the threads but a spinning single-producer, single-consumer ring
// per producer and consumer pair, each slot a frame of its own: what the
// stream costs without a pool, a lock, a semaphore or a release message.

void SpinPause() {
#if KELVOBASELIB_PROCESSOR_X86
  __builtin_ia32_pause();
#endif
}

class SpinRing {
 public:
  bool Make(std::uint32_t slots, std::uint32_t size) {
    frames_.resize(slots);
    for (kelvo::AlignedBuffer& frame : frames_) {
      if (!frame.Allocate(size, 0)) return false;
    }
    return true;
  }
  // The producer's next free frame, once the consumer has given it back.
  unsigned char* Free() {
    const std::uint32_t at = produced_.load(std::memory_order_relaxed);
    while (at - consumed_.load(std::memory_order_acquire) == frames_.size()) {
      SpinPause();
    }
    return frames_[at % frames_.size()].Data();
  }
  void Publish() {
    produced_.store(produced_.load(std::memory_order_relaxed) + 1,
                    std::memory_order_release);
  }
  // The consumer's next full frame.
  const unsigned char* Full() {
    const std::uint32_t at = consumed_.load(std::memory_order_relaxed);
    while (produced_.load(std::memory_order_acquire) == at) SpinPause();
    return frames_[at % frames_.size()].Data();
  }
  void GiveBack() {
    consumed_.store(consumed_.load(std::memory_order_relaxed) + 1,
                    std::memory_order_release);
  }

 private:
  std::vector<kelvo::AlignedBuffer> frames_;
  alignas(64) std::atomic<std::uint32_t> produced_{0};
  alignas(64) std::atomic<std::uint32_t> consumed_{0};
};

StreamRun RunBoundPipeline(std::uint32_t frames, std::uint32_t size,
                           std::uint32_t pairs) {
  namespace Memory = KelvoBaseLib::Memory;
  StreamRun run;
  kelvo::AlignedBuffer patterns[kPatternCount];
  if (!MakePatterns(patterns, size)) return run;
  const std::uint32_t block = std::min(size, kelvo::kPipelineCheckBlock);
  kelvo::AlignedBuffer firstMask;
  kelvo::AlignedBuffer mask;
  if (!firstMask.Allocate(block, 0xFF) || !mask.Allocate(block, 0xFF)) {
    return run;
  }
  std::memset(firstMask.Data(), 0, kStampSize);
  // The tool's pool, shared out among the rings.
  std::vector<SpinRing> rings(pairs);
  for (SpinRing& ring : rings) {
    if (!ring.Make((2 * pairs + kSpareFrames) / pairs, size)) return run;
  }
  std::unique_ptr<std::atomic<unsigned char>[]> seen(
      new std::atomic<unsigned char>[frames]());
  std::atomic<std::uint64_t> verified{0};

  auto produce = [&](std::uint32_t pair) {
    SpinRing& ring = rings[pair];
    for (std::uint32_t number = pair; number < frames; number += pairs) {
      unsigned char* data = ring.Free();
      Memory::Copy(data, patterns[number % kPatternCount].Data(), size);
      const Stamp stamp = {number, ~number};
      std::memcpy(data, &stamp, kStampSize);
      ring.Publish();
    }
  };
  auto consume = [&](std::uint32_t pair) {
    SpinRing& ring = rings[pair];
    for (std::uint32_t number = pair; number < frames; number += pairs) {
      const unsigned char* data = ring.Full();
      Stamp stamp;
      std::memcpy(&stamp, data, kStampSize);
      bool intact = stamp.check == ~stamp.number && stamp.number < frames;
      if (intact) {
        const unsigned char* expected =
            patterns[stamp.number % kPatternCount].Data();
        for (std::uint32_t offset = 0; offset < size; offset += block) {
          intact =
              Memory::MaskAndCompare(
                  data + offset, offset == 0 ? firstMask.Data() : mask.Data(),
                  expected + offset, std::min(block, size - offset)) &&
              intact;
        }
      }
      if (intact && seen[stamp.number].exchange(1) == 0) {
        verified.fetch_add(1);
      }
      ring.GiveBack();
    }
  };

  std::vector<std::thread> threads;
  const Clock::time_point start = Clock::now();
  for (std::uint32_t i = 0; i < 2 * pairs; ++i) {
    threads.emplace_back([&, i] {
      Pin(i);
      if (i < pairs) {
        consume(i);
      } else {
        produce(i - pairs);
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  run.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  run.verified = verified.load();
  run.ok = run.verified == frames;
  return run;
}

// ---------------------------------------------------------------------------
// The benchmarks: arguments frames, frame size, producers, consumers.

// The frame size as the tool's stream records make it (whole lines).
std::uint32_t PayloadSize(std::uint32_t size) {
  kelvo::StreamParameters parameters;
  (void)parameters.Configure(size);
  return parameters.PayloadSize();
}

bool EnoughProcessors(benchmark::State& state, std::uint32_t threads) {
  if (ProcessorCount() >= threads) return true;
  state.SkipWithError(("needs " + std::to_string(threads) +
                       " processors to pin every thread to its own")
                          .c_str());
  return false;
}

// Frames per second over all iterations, beside the manual time.
class Rate {
 public:
  explicit Rate(std::uint32_t frames) : frames_(frames) {}
  void Record(benchmark::State& state, double seconds) {
    state.SetIterationTime(seconds);
    seconds_ += seconds;
    runs_ += 1;
  }
  void Report(benchmark::State& state) const {
    if (seconds_ > 0) {
      state.counters["frames_per_second"] =
          static_cast<double>(frames_) * runs_ / seconds_;
    }
  }

 private:
  const std::uint32_t frames_;
  double seconds_ = 0;
  std::uint64_t runs_ = 0;
};

// A benchmark's arguments, the size as the tool's stream records make it.
struct StreamArguments {
  std::uint32_t frames;
  std::uint32_t size;
  std::uint32_t producers;
  std::uint32_t consumers;
};

StreamArguments ArgumentsOf(const benchmark::State& state) {
  return {static_cast<std::uint32_t>(state.range(0)),
          PayloadSize(static_cast<std::uint32_t>(state.range(1))),
          static_cast<std::uint32_t>(state.range(2)),
          static_cast<std::uint32_t>(state.range(3))};
}

// One stream of `run()` per iteration, its rate recorded; a stream that
// loses a frame ends the benchmark with an error.
template <typename Run>
void MeasureStreams(benchmark::State& state, std::uint32_t frames, Run run) {
  Rate rate(frames);
  for (auto _ : state) {
    const StreamRun result = run();
    if (!result.ok) {
      state.SkipWithError("the stream did not deliver every frame intact");
      return;
    }
    rate.Record(state, result.seconds);
  }
  rate.Report(state);
}

void BM_Pipeline_Kelvo(benchmark::State& state) {
  kelvo::PipelineConfig config;
  config.frames = static_cast<std::uint32_t>(state.range(0));
  config.frameSize = static_cast<std::uint32_t>(state.range(1));
  config.producers = static_cast<std::uint32_t>(state.range(2));
  config.consumers = static_cast<std::uint32_t>(state.range(3));
  config.threadStarted = &Pin;
  if (!EnoughProcessors(state, config.producers + config.consumers)) return;
  // As the tool starts a stream: the library's fastest routines for this
  // frame size installed (put back afterwards).
  const SlotsKept slots;
  const char* check = kelvo::PreparePipelineRoutines(config.frameSize);
  MeasureStreams(state, config.frames, [&config] {
    const kelvo::PipelineReport report = kelvo::RunPipeline(config);
    StreamRun run;
    run.ok = report.Succeeded();
    run.seconds = report.seconds;
    return run;
  });
  // The preparation chose the fill and the check: say which.
  state.SetLabel(
      std::string(kelvo::CopyRoutineName(KelvoBaseLib::Memory::Copy)) + ", " +
      check);
}

void BM_Pipeline_Std(benchmark::State& state) {
  const StreamArguments arguments = ArgumentsOf(state);
  if (!EnoughProcessors(state, arguments.producers + arguments.consumers)) {
    return;
  }
  MeasureStreams(state, arguments.frames, [&arguments] {
    return RunStdPipeline(arguments.frames, arguments.size, arguments.producers,
                          arguments.consumers);
  });
}

// The stream as a program of the kit writes it (KitPipeline.cpp: public
// headers only, one Memory::InstallFastest(frame size) at its start), with
// the frame size of the standard library's pipeline.
void BM_Pipeline_Kit(benchmark::State& state) {
  const StreamArguments arguments = ArgumentsOf(state);
  if (!EnoughProcessors(state, arguments.producers + arguments.consumers)) {
    return;
  }
  const SlotsKept slots;
  const std::string routines = kit::PrepareKitRoutines(arguments.size);
  MeasureStreams(state, arguments.frames, [&arguments] {
    return kit::RunKitPipeline(arguments.frames, arguments.size,
                               arguments.producers, arguments.consumers, &Pin);
  });
  state.SetLabel(routines);
}

// Pairs of a producer and a consumer only: one ring each.
void BM_Pipeline_Bound(benchmark::State& state) {
  const StreamArguments arguments = ArgumentsOf(state);
  if (arguments.producers != arguments.consumers) {
    state.SkipWithError("the bound pairs each producer with a consumer");
    return;
  }
  if (!EnoughProcessors(state, arguments.producers + arguments.consumers)) {
    return;
  }
  const SlotsKept slots;
  const char* check = kelvo::PreparePipelineRoutines(arguments.size);
  MeasureStreams(state, arguments.frames, [&arguments] {
    return RunBoundPipeline(arguments.frames, arguments.size,
                            arguments.producers);
  });
  state.SetLabel(check);
}

// 4 KiB frames at 1+1 and 4+4 threads, 1 MiB frames at 2+2.
void PipelineArguments(benchmark::internal::Benchmark* benchmark) {
  benchmark->ArgNames({"frames", "size", "producers", "consumers"})
      ->Args({100000, 4096, 1, 1})
      ->Args({100000, 4096, 4, 4})
      ->Args({4000, 1 << 20, 2, 2})
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_Pipeline_Kelvo)->Apply(PipelineArguments);
BENCHMARK(BM_Pipeline_Std)->Apply(PipelineArguments);
BENCHMARK(BM_Pipeline_Kit)->Apply(PipelineArguments);
BENCHMARK(BM_Pipeline_Bound)->Apply(PipelineArguments);

}  // namespace
