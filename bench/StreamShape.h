// SPDX-License-Identifier: Apache-2.0
// StreamShape.h: what the benchmarks' streams share, so that they move the
// same frames: the stamp at each frame's start, the four patterns after it
// (the kelvo tool's, FramePattern.h), the spare frames of a pool and what a
// stream reports. The standard library only.

#ifndef KELVOBASELIB_BENCH_STREAMSHAPE_H_
#define KELVOBASELIB_BENCH_STREAMSHAPE_H_

#include <atomic>
#include <cstdint>
#include <memory>

#include "FramePattern.h"

namespace stream_shape {

struct Stamp {
  std::uint32_t number;
  std::uint32_t check;  // ~number
};
constexpr std::uint32_t kStampSize = sizeof(Stamp);
constexpr std::uint32_t kPatternCount = 4;
// A pool holds a frame per thread and these.
constexpr std::uint32_t kSpareFrames = 4;

// Fills bytes kStampSize to `size` of each of the kPatternCount patterns.
inline void FillPatterns(unsigned char* const (&patterns)[kPatternCount],
                         std::uint32_t size) {
  std::uint32_t state = kelvo::kPatternSeed;
  for (unsigned char* pattern : patterns) {
    kelvo::FillPattern(pattern, kStampSize, size, state);
  }
}

// What a stream of `frames` frames keeps while it runs: the next frame
// number to fill, the producers still filling, the frames checked, those
// verified, and which frame numbers were seen.
struct StreamRecord {
  StreamRecord(std::uint32_t frames, std::uint32_t producers)
      : seen(new std::atomic<unsigned char>[frames]()),
        producersLeft(producers) {}
  std::unique_ptr<std::atomic<unsigned char>[]> seen;
  std::atomic<std::uint32_t> next{0};
  std::atomic<std::uint32_t> producersLeft;
  std::atomic<std::uint32_t> consumed{0};
  std::atomic<std::uint64_t> verified{0};
};

// One stream's outcome.
struct StreamRun {
  bool ok = false;  // every frame arrived once and intact
  std::uint64_t verified = 0;
  double seconds = 0;  // from the threads' start to the last check
};

}  // namespace stream_shape

#endif  // KELVOBASELIB_BENCH_STREAMSHAPE_H_
