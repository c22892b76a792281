// SPDX-License-Identifier: Apache-2.0
// KitPipeline.h: a stream of frames written as a program of the kit writes
// it, against the library's public headers only (KitPipeline.cpp includes
// nothing else of the project but the benchmarks' StreamShape.h): a pool of
// Dynamic frames that come back on their last release, a ListVoidPtr queue
// under a Gate with a Semaphore, Memory::Copy to fill each frame and
// Memory::MaskAndCompare with an all-ones mask to check it, after one
// Memory::InstallFastest(frame size) at start-up.

#ifndef KELVOBASELIB_BENCH_KITPIPELINE_H_
#define KELVOBASELIB_BENCH_KITPIPELINE_H_

#include <cstdint>

#include "StreamShape.h"

namespace kit {

// What a program does once at start-up before it streams frames of `size`
// bytes: Memory::InstallFastest(size). Returns the names of the copy and the
// mask-and-compare the slots then hold, as "copy, check".
const char* PrepareKitRoutines(std::uint32_t size);

// Streams `frames` frames of `size` bytes (at least 8) from `producers` to
// `consumers` threads; `threadStarted(k)` runs first on thread k (consumers
// 0 to consumers - 1, then the producers), null for nothing.
stream_shape::StreamRun RunKitPipeline(std::uint32_t frames, std::uint32_t size,
                                       std::uint32_t producers,
                                       std::uint32_t consumers,
                                       void (*threadStarted)(std::uint32_t));

}  // namespace kit

#endif  // KELVOBASELIB_BENCH_KITPIPELINE_H_
