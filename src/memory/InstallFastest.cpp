// SPDX-License-Identifier: Apache-2.0
// Memory::InstallFastest: every routine of the tables that this processor
// runs, timed at the caller's block size as a stream uses it, and the
// fastest of each operation stored into its slots.
//
// The stream the measurement copies: one source block (a frame's pattern)
// copied into a pool of frames taken in turn, then each frame checked
// against the source with an all-ones mask. The pool holds two to eight
// frames, as many as fit into kPoolBytes, so that small blocks stay in the
// caches as a stream's do and large ones go through memory.

#include <KelvoBaseLib/Memory.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>

#include "memory/MemoryInternal.h"
#include "memory/RoutineTable.h"

namespace KelvoBaseLib {
namespace memory_internal {
namespace {

constexpr std::uint64_t kPoolBytes = std::uint64_t{32} << 20;
constexpr std::uint64_t kMostFrames = 8;
constexpr std::uint64_t kFewestFrames = 2;
// Each pass calls a routine over this many bytes (at least once, at most
// kMostCallsPerPass times), so that a pass of small blocks spans many ticks
// of the clock and one of tiny blocks does not take long.
constexpr std::uint64_t kBytesPerPass = std::uint64_t{1} << 20;
constexpr std::uint64_t kMostCallsPerPass = 16384;
constexpr int kPasses = 5;
constexpr std::uintptr_t kFrameAlignment = 64;

// The frames, the source block and the all-ones mask, in one allocation.
class StreamStorage {
 public:
  explicit StreamStorage(std::uint32_t blockSize) {
    stride_ = (std::uint64_t{blockSize} + kFrameAlignment - 1) /
              kFrameAlignment * kFrameAlignment;
    frames_ =
        std::max(kFewestFrames, std::min(kMostFrames, kPoolBytes / stride_));
    const std::uint64_t bytes = (frames_ + 2) * stride_ + kFrameAlignment;
    if (bytes > std::numeric_limits<std::size_t>::max()) return;
    storage_ =
        new (std::nothrow) unsigned char[static_cast<std::size_t>(bytes)];
    if (storage_ == nullptr) return;
    const std::uintptr_t at = reinterpret_cast<std::uintptr_t>(storage_);
    base_ = storage_ + (kFrameAlignment - at % kFrameAlignment);
    // Every page touched before any pass; the source a pattern that no
    // routine can take for zeros or copies of one word.
    std::memset(base_, 0, static_cast<std::size_t>(frames_ * stride_));
    unsigned char* const source = Source();
    for (std::uint32_t i = 0; i < blockSize; ++i) {
      source[i] = static_cast<unsigned char>(i * 131u + (i >> 8) + 7u);
    }
    std::memset(Mask(), 0xFF, blockSize);
  }
  ~StreamStorage() { delete[] storage_; }
  StreamStorage(const StreamStorage&) = delete;
  StreamStorage& operator=(const StreamStorage&) = delete;

  bool Obtained() const { return storage_ != nullptr; }
  std::uint64_t Frames() const { return frames_; }
  unsigned char* Frame(std::uint64_t index) const {
    return base_ + index * stride_;
  }
  unsigned char* Source() const { return base_ + frames_ * stride_; }
  unsigned char* Mask() const { return base_ + (frames_ + 1) * stride_; }

 private:
  unsigned char* storage_ = nullptr;
  unsigned char* base_ = nullptr;
  std::uint64_t stride_ = 0;
  std::uint64_t frames_ = 0;
};

inline std::uint32_t Ticks32() {
  return static_cast<std::uint32_t>(MeasurementTicks());
}

// Times `count` routines, `kPasses` passes each, the passes of all routines
// interleaved so that a slow spell of the machine falls on each alike; a
// pass is `calls` calls of `call(routine, frame)` over the frames in turn.
// A routine's time is its shortest pass, or kMeasurementFailed when a call
// returned false (a mask-and-compare that got equal regions wrong).
template <typename Routine, typename Call>
void TimeInterleaved(const StreamStorage& storage, const Routine* routines,
                     std::uint32_t* times, std::size_t count,
                     std::uint64_t calls, Call call) {
  std::fill(times, times + count, kMeasurementFailed);
  bool wrong[kMostRoutines] = {};
  std::uint64_t frame = 0;
  for (int pass = 0; pass < kPasses; ++pass) {
    for (std::size_t index = 0; index < count; ++index) {
      bool right = true;
      const std::uint32_t start = Ticks32();
      for (std::uint64_t done = 0; done < calls; ++done) {
        right = call(routines[index], storage.Frame(frame)) && right;
        if (++frame == storage.Frames()) frame = 0;
      }
      const std::uint32_t elapsed = Ticks32() - start;  // modulo 2^32
      wrong[index] = wrong[index] || !right;
      if (elapsed < times[index]) times[index] = elapsed;
    }
  }
  for (std::size_t index = 0; index < count; ++index) {
    if (wrong[index]) times[index] = kMeasurementFailed;
  }
}

std::uint64_t CallsPerPass(std::uint32_t blockSize) {
  return std::min(kMostCallsPerPass,
                  std::max<std::uint64_t>(1, kBytesPerPass / blockSize));
}

// The routines of `table` that this processor runs, at most kMostRoutines.
template <typename Routine>
struct Candidates {
  Routine routines[kMostRoutines];
  bool usesFpu[kMostRoutines];
  std::size_t count = 0;

  explicit Candidates(RoutineTable<Routine> table) {
    for (const RoutineRow<Routine>& row : table) {
      if (count < kMostRoutines && row.available()) {
        routines[count] = row.routine;
        usesFpu[count] = row.usesFpu;
        ++count;
      }
    }
  }
};

// The index of the fastest candidate (of those using no FPU or SIMD
// registers, with `onlyNoFpu`), the first in table order on a tie; `count`
// when none measured.
template <typename Routine>
std::size_t Fastest(const Candidates<Routine>& candidates,
                    const std::uint32_t* times, bool onlyNoFpu) {
  std::size_t fastest = candidates.count;
  for (std::size_t index = 0; index < candidates.count; ++index) {
    if (onlyNoFpu && candidates.usesFpu[index]) continue;
    if (times[index] == kMeasurementFailed) continue;
    if (fastest == candidates.count || times[index] < times[fastest]) {
      fastest = index;
    }
  }
  return fastest;
}

template <typename Routine>
void InstallFastestOf(RoutineTable<Routine> table, std::uint32_t blockSize,
                      bool (*measure)(std::uint32_t, const Routine*,
                                      std::uint32_t*, std::size_t),
                      Routine& general, Routine& noFpu) {
  const Candidates<Routine> candidates(table);
  std::uint32_t times[kMostRoutines];
  if (!measure(blockSize, candidates.routines, times, candidates.count)) {
    return;
  }
  const std::size_t fastest = Fastest(candidates, times, false);
  if (fastest != candidates.count) general = candidates.routines[fastest];
  const std::size_t fastestNoFpu = Fastest(candidates, times, true);
  if (fastestNoFpu != candidates.count) {
    noFpu = candidates.routines[fastestNoFpu];
  }
}

}  // namespace

bool MeasureCopiesAt(std::uint32_t blockSize, const CopyRoutine* routines,
                     std::uint32_t* times, std::size_t count) {
  const StreamStorage storage(blockSize);
  if (!storage.Obtained()) return false;
  const unsigned char* const source = storage.Source();
  TimeInterleaved(storage, routines, times, count, CallsPerPass(blockSize),
                  [source, blockSize](CopyRoutine routine, unsigned char* to) {
                    routine(to, source, blockSize);
                    return true;
                  });
  return true;
}

bool MeasureMaskAndComparesAt(std::uint32_t blockSize,
                              const MaskAndCompareRoutine* routines,
                              std::uint32_t* times, std::size_t count) {
  const StreamStorage storage(blockSize);
  if (!storage.Obtained()) return false;
  const unsigned char* const source = storage.Source();
  const unsigned char* const mask = storage.Mask();
  for (std::uint64_t frame = 0; frame < storage.Frames(); ++frame) {
    std::memcpy(storage.Frame(frame), source, blockSize);
  }
  TimeInterleaved(storage, routines, times, count, CallsPerPass(blockSize),
                  [source, mask, blockSize](MaskAndCompareRoutine routine,
                                            unsigned char* frame) {
                    return routine(frame, mask, source, blockSize);
                  });
  return true;
}

void InstallFastestMeasuredBy(std::uint32_t blockSize, CopyBlockMeasure copies,
                              MaskAndCompareBlockMeasure maskAndCompares) {
  if (blockSize == 0) return;
  InstallFastestOf(CopyRoutines(), blockSize, copies, Memory::Copy,
                   Memory::CopyNoFpu);
  InstallFastestOf(MaskAndCompareRoutines(), blockSize, maskAndCompares,
                   Memory::MaskAndCompare, Memory::MaskAndCompareNoFpu);
}

}  // namespace memory_internal

namespace Memory {

void InstallFastest(std::uint32_t blockSize) {
  memory_internal::InstallFastestMeasuredBy(
      blockSize, &memory_internal::MeasureCopiesAt,
      &memory_internal::MeasureMaskAndComparesAt);
}

}  // namespace Memory
}  // namespace KelvoBaseLib
