// SPDX-License-Identifier: Apache-2.0
// Timing a candidate routine. The tick source is
// platform_internal::MonotonicTicks(): QueryPerformanceCounter on Windows,
// CLOCK_MONOTONIC in nanoseconds on Linux. Only differences of the low 32 bits
// of two readings are used, never the tick length.
//
// The storage is deliberately not prepared beyond what the procedure says:
// the routines copy and compare whatever the allocator delivered.

#include <cstddef>
#include <new>

#include "memory/MemoryInternal.h"
#include "platform/Platform.h"

namespace KelvoBaseLib {
namespace memory_internal {
namespace {

constexpr std::uint32_t kCopyBufferSize = 54780;
constexpr std::uint32_t kCopyMarkerSpacing = 2048;
constexpr std::uint32_t kCopySize = 8128;
constexpr std::uint32_t kCopyGap = 1002;  // extra step down after each copy
constexpr std::uint32_t kBlockSize = 48;
constexpr int kBlockCount = 18;
constexpr int kPasses = 3;

static_assert(kPasses * 6 == kBlockCount, "the passes use every block once");

struct CopyBuffer {
  unsigned char bytes[kCopyBufferSize];
};

struct Block {
  unsigned char bytes[kBlockSize];
};

inline std::uint32_t Ticks32() {
  return static_cast<std::uint32_t>(MeasurementTicks());
}

}  // namespace

TickSource MeasurementTicks = platform_internal::MonotonicTicks;

std::uint32_t MeasureCopy(CopyRoutine routine) {
  // Default-initialised: the bytes stay as the allocator delivered them.
  CopyBuffer* const buffer = new (std::nothrow) CopyBuffer;
  if (buffer == nullptr) return kMeasurementFailed;
  unsigned char* const base = buffer->bytes;
  for (std::uint32_t at = 0; at < kCopyBufferSize; at += kCopyMarkerSpacing) {
    base[at] = 0;
  }

  // Destinations walk down the lower half, sources down the upper half; the
  // first source ends at the buffer's last byte.
  std::uint32_t destination = kCopyBufferSize / 2;
  std::uint32_t source = kCopyBufferSize;
  std::uint32_t best = kMeasurementFailed;
  for (int pass = 0; pass < kPasses; ++pass) {
    const std::uint32_t start = Ticks32();
    destination -= kCopySize;
    source -= kCopySize;
    routine(base + destination, base + source, kCopySize);
    destination -= kCopyGap;
    source -= kCopyGap;
    const std::uint32_t elapsed = Ticks32() - start;  // modulo 2^32
    if (elapsed < best) best = elapsed;
  }
  delete buffer;
  return best;
}

std::uint32_t MeasureMaskAndCompare(MaskAndCompareRoutine routine) {
  // Filled from the last entry down; stops at the first block refused.
  Block* blocks[kBlockCount] = {};
  bool complete = true;
  for (int entry = kBlockCount - 1; entry >= 0; --entry) {
    blocks[entry] = new (std::nothrow) Block;
    if (blocks[entry] == nullptr) {
      complete = false;
      break;
    }
  }

  std::uint32_t best = kMeasurementFailed;
  if (complete) {
    // Each pass uses the next six blocks, in table order.
    for (int pass = 0; pass < kPasses; ++pass) {
      Block* const* const set = blocks + static_cast<std::ptrdiff_t>(6) * pass;
      const std::uint32_t start = Ticks32();
      routine(set[0], set[1], set[2], kBlockSize);
      routine(set[3], set[4], set[5], kBlockSize);
      const std::uint32_t elapsed = Ticks32() - start;
      if (elapsed < best) best = elapsed;
    }
  }
  for (Block* block : blocks) delete block;  // empty entries are null
  return best;
}

}  // namespace memory_internal
}  // namespace KelvoBaseLib
