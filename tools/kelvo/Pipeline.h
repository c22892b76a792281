// SPDX-License-Identifier: Apache-2.0
// Pipeline.h: the library's demonstration of a device stream.
//
// Producer threads take free frames from a FramePool, fill each with a test
// pattern through Memory::Copy, stamp its number into its first bytes and
// queue it: a WaitableList, that is a ListVoidPtr under a Gate, with a
// Semaphore released for each batch of queued frames. Small frames go in
// batches (a few taken from the pool at once, filled and queued together),
// so that a hand-off between threads serves several. Consumer threads
// take frames from the queue, check each against its pattern with
// Memory::MaskAndCompare (the mask leaves the stamp out), note its number
// and release it; the last release brings the frame back to the pool
// through its message destination. DeviceParameter records describe the
// stream and are validated and set before it starts; a manual-reset Event
// stops it once every frame has come through, or when it cannot go on.
//
// Every frame is accounted for: the run reports the frames that never
// arrived (lost), arrived twice (duplicated) or arrived damaged (corrupted),
// and the buffers that did not come back to the pool.

#ifndef KELVO_TOOLS_KELVO_PIPELINE_H_
#define KELVO_TOOLS_KELVO_PIPELINE_H_

#include <cstdint>
#include <string>
#include <vector>

namespace kelvo {

// Frames are checked in blocks of this many bytes (even, so that only the
// last block can be odd), all against one mask block: the mask then stays in
// the first-level cache, and a check reads no more from memory than the frame
// and its pattern. The first block's mask leaves the stamp out.
constexpr std::uint32_t kPipelineCheckBlock = 4096;

struct PipelineConfig {
  std::uint32_t frames = 10000;
  std::uint32_t frameSize = 1u << 20;  // bytes
  std::uint32_t producers = 2;
  std::uint32_t consumers = 2;
  // A progress line on standard error while the stream runs.
  bool progress = false;
  // Called first on each thread of the stream (consumers 0 to consumers - 1,
  // then the producers), for instance to pin it to a processor; may be null.
  void (*threadStarted)(std::uint32_t thread) = nullptr;

  // For tests of the accounting: one frame in the middle of the stream is
  // spoilt by its producer.
  enum class Fault {
    kNone,
    kCorrupt,    // its last byte flipped after the copy
    kDuplicate,  // filled and stamped as the frame before it
    kDrop,       // given back to the pool instead of being queued
  };
  Fault fault = Fault::kNone;
};

struct PipelineReport {
  // Set when the stream could not be set up; nothing else is then filled.
  std::string setupError;

  // The stream as its records describe it.
  std::string deviceName;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::string pixelFormat;
  std::uint32_t payloadSize = 0;

  std::uint64_t verified = 0;    // frames that arrived once and intact
  std::uint64_t lost = 0;        // frame numbers that never arrived intact
  std::uint64_t duplicated = 0;  // intact arrivals of a number seen before
  std::uint64_t corrupted = 0;   // arrivals whose stamp or payload was wrong
  double seconds = 0;            // from the start to the stop of the stream

  std::uint32_t poolSize = 0;
  std::uint32_t buffersBack = 0;  // free in the pool after the stream
  // Failures of library calls during the stream (at most a few, with the
  // count of the rest), and why the stream stopped early, if it did.
  std::vector<std::string> errors;

  bool Succeeded() const {
    return setupError.empty() && errors.empty() && lost == 0 &&
           duplicated == 0 && corrupted == 0 && buffersBack == poolSize;
  }
};

// Runs the stream on threads of its own and returns once they have ended.
PipelineReport RunPipeline(const PipelineConfig& config);

// What a program does at its start before it streams frames of `frameSize`
// bytes: Memory::InstallFastest(frameSize), which puts the library's fastest
// routines for such frames into the slots. Returns the name of the
// mask-and-compare chosen. Call it before any stream runs.
const char* PreparePipelineRoutines(std::uint32_t frameSize);

}  // namespace kelvo

#endif  // KELVO_TOOLS_KELVO_PIPELINE_H_
