// SPDX-License-Identifier: Apache-2.0
// The memory routines beside their peers, all in one run:
//   - copies: Memory::Copy as the load-time registration left it,
//     MemorySSE::Copy0, memcpy (called directly and, at small sizes, through
//     a function pointer), and two non-temporal copies written here as the
//     bounds of the streaming copy, with 32-byte AVX2 stores and with 16-byte
//     SSE2 stores (the streaming copy's own width) and no prefetch;
//     warm (the same buffers every iteration) and cold (rotating through
//     buffers four times the size of the last-level cache);
//   - mask-and-compare on equal data: every routine of the table, memcmp,
//     and a plain loop with one accumulator;
//   - the slots after Memory::InstallFastest at the size measured, beside
//     every routine of the table at that size (the default copy among them,
//     called by its address).
// Peers of one size run next to each other, so compare them within a run.
// This binary links the white-box archive, whose slots come with the
// load-time registration, as in the shared library.

#include <KelvoBaseLib/Memory.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <new>
#include <random>
#include <string>
#include <vector>

#include "SlotsKept.h"
#include "memory/MemoryInternal.h"
#include "memory/RoutineTable.h"
#include "platform/Config.h"

#if KELVOBASELIB_PROCESSOR_X86
#include <immintrin.h>
#define KELVO_BENCH_AVX2 1
#else
#define KELVO_BENCH_AVX2 0
#endif

namespace {

using KelvoBaseLib::Memory::CopyRoutine;

// ---------------------------------------------------------------------------
// Buffers.

// Page-aligned storage, touched once so that no page fault lands in a timed
// iteration.
class Arena {
 public:
  explicit Arena(std::size_t size)
      : bytes_(static_cast<unsigned char*>(
            ::operator new(size, std::align_val_t(4096), std::nothrow))) {
    if (bytes_ != nullptr) std::memset(bytes_, 0x5A, size);
  }
  ~Arena() { ::operator delete(bytes_, std::align_val_t(4096)); }
  Arena(const Arena&) = delete;
  Arena& operator=(const Arena&) = delete;

  unsigned char* bytes() const { return bytes_; }
  bool ok() const { return bytes_ != nullptr; }

 private:
  unsigned char* bytes_;
};

std::size_t LastLevelCacheSize() {
  int largest = 0;
  for (const auto& cache : benchmark::CPUInfo::Get().caches) {
    largest = std::max(largest, cache.size);
  }
  return largest > 0 ? static_cast<std::size_t>(largest) : 32u << 20;
}

// Two arenas, sources and destinations, allocated and touched once for the
// whole run: each holds the largest copy, and half of the cold footprint
// (four times the last-level cache).
std::size_t ArenaSize() {
  return std::max<std::size_t>(std::size_t{128} << 20,
                               2 * LastLevelCacheSize());
}

const Arena& SourceArena() {
  static const Arena arena(ArenaSize());
  return arena;
}

const Arena& DestinationArena() {
  static const Arena arena(ArenaSize());
  return arena;
}

// The mask-and-compare's second region when cold (the first and third are
// the copies' source and destination arenas). Every arena holds 0x5A, so
// first AND second equals third everywhere and each routine reads it all.
const Arena& MaskArena() {
  static const Arena arena(ArenaSize());
  return arena;
}

// Source and destination slots: one pair when warm; when cold, as many pairs
// as the arenas hold, visited in turn, each slot on pages of its own.
class CopyBuffers {
 public:
  CopyBuffers(std::size_t size, bool cold)
      : stride_((size + 4095) / 4096 * 4096),
        pairs_(cold ? std::max<std::size_t>(1, ArenaSize() / stride_) : 1) {}

  bool ok() const {
    return SourceArena().ok() && DestinationArena().ok() &&
           stride_ <= ArenaSize();
  }
  std::size_t pairs() const { return pairs_; }
  // Where a pair's slots start in any arena.
  std::size_t offset(std::size_t pair) const { return pair * stride_; }
  unsigned char* source(std::size_t pair) const {
    return SourceArena().bytes() + pair * stride_;
  }
  unsigned char* destination(std::size_t pair) const {
    return DestinationArena().bytes() + pair * stride_;
  }

 private:
  std::size_t stride_;
  std::size_t pairs_;
};

// ---------------------------------------------------------------------------
// Copies.

#if KELVO_BENCH_AVX2
// Head to the destination's 32-byte boundary and tail with memcpy, the body
// with unaligned 32-byte loads and non-temporal 32-byte stores, four per
// round, then a store fence: Copy0's scheme at twice the width.
__attribute__((target("avx2"), noinline)) void* Avx2StreamingCopy(
    void* destination, const void* source, std::uint32_t count) {
  unsigned char* to = static_cast<unsigned char*>(destination);
  const unsigned char* from = static_cast<const unsigned char*>(source);
  std::size_t left = count;
  const std::size_t misalignment = reinterpret_cast<std::uintptr_t>(to) & 31;
  if (misalignment != 0) {
    const std::size_t head = std::min<std::size_t>(32 - misalignment, left);
    std::memcpy(to, from, head);
    to += head;
    from += head;
    left -= head;
  }
  for (; left >= 128; left -= 128, to += 128, from += 128) {
    const __m256i v0 =
        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from));
    const __m256i v1 =
        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + 32));
    const __m256i v2 =
        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + 64));
    const __m256i v3 =
        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + 96));
    _mm256_stream_si256(reinterpret_cast<__m256i*>(to), v0);
    _mm256_stream_si256(reinterpret_cast<__m256i*>(to + 32), v1);
    _mm256_stream_si256(reinterpret_cast<__m256i*>(to + 64), v2);
    _mm256_stream_si256(reinterpret_cast<__m256i*>(to + 96), v3);
  }
  for (; left >= 32; left -= 32, to += 32, from += 32) {
    _mm256_stream_si256(
        reinterpret_cast<__m256i*>(to),
        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from)));
  }
  std::memcpy(to, from, left);
  _mm_sfence();
  return destination;
}

// The bound of the streaming copy at its own width: the same head and tail,
// 16-byte loads and non-temporal 16-byte stores four per round, a store
// fence, and nothing else (no prefetch). What a user would write for the
// same contract.
__attribute__((target("sse2"), noinline)) void* Sse2StreamingCopy(
    void* destination, const void* source, std::uint32_t count) {
  unsigned char* to = static_cast<unsigned char*>(destination);
  const unsigned char* from = static_cast<const unsigned char*>(source);
  std::size_t left = count;
  const std::size_t misalignment = reinterpret_cast<std::uintptr_t>(to) & 15;
  if (misalignment != 0) {
    const std::size_t head = std::min<std::size_t>(16 - misalignment, left);
    std::memcpy(to, from, head);
    to += head;
    from += head;
    left -= head;
  }
  for (; left >= 64; left -= 64, to += 64, from += 64) {
    const __m128i v0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
    const __m128i v1 =
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 16));
    const __m128i v2 =
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 32));
    const __m128i v3 =
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 48));
    _mm_stream_si128(reinterpret_cast<__m128i*>(to), v0);
    _mm_stream_si128(reinterpret_cast<__m128i*>(to + 16), v1);
    _mm_stream_si128(reinterpret_cast<__m128i*>(to + 32), v2);
    _mm_stream_si128(reinterpret_cast<__m128i*>(to + 48), v3);
  }
  for (; left >= 16; left -= 16, to += 16, from += 16) {
    _mm_stream_si128(reinterpret_cast<__m128i*>(to),
                     _mm_loadu_si128(reinterpret_cast<const __m128i*>(from)));
  }
  std::memcpy(to, from, left);
  _mm_sfence();
  return destination;
}
#endif

// The ways of copying, each called as a caller would: memcpy directly, the
// slot through its pointer, the routines by name.
struct ViaSlot {
  static void* Copy(void* d, const void* s, std::uint32_t n) {
    return KelvoBaseLib::Memory::Copy(d, s, n);
  }
};
struct ViaMemcpy {
  static void* Copy(void* d, const void* s, std::uint32_t n) {
    return std::memcpy(d, s, n);
  }
};
// memcpy called through a function pointer the compiler cannot see through:
// what any slot costs, whatever it holds, so Memory::Copy at small sizes is
// judged against this as well as against the direct call.
void* (*volatile gMemcpyPointer)(void*, const void*,
                                 std::size_t) = &std::memcpy;
struct ViaMemcpyPointer {
  static void* Copy(void* d, const void* s, std::uint32_t n) {
    return gMemcpyPointer(d, s, n);
  }
};
#if KELVO_BENCH_AVX2
struct ViaSse2 {
  static void* Copy(void* d, const void* s, std::uint32_t n) {
    return Sse2StreamingCopy(d, s, n);
  }
};
struct ViaAvx2 {
  static void* Copy(void* d, const void* s, std::uint32_t n) {
    return Avx2StreamingCopy(d, s, n);
  }
};
#endif

// `copy` over the buffers of one size and temperature.
template <typename CopyFunction>
void CopyLoop(benchmark::State& state, bool cold, CopyFunction copy) {
  const std::size_t size = static_cast<std::size_t>(state.range(0));
  CopyBuffers buffers(size, cold);
  if (!buffers.ok()) {
    state.SkipWithError("buffers could not be allocated");
    return;
  }
  std::size_t pair = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(copy(buffers.destination(pair),
                                  buffers.source(pair),
                                  static_cast<std::uint32_t>(size)));
    benchmark::ClobberMemory();
    if (++pair == buffers.pairs()) pair = 0;
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(size));
}

template <typename Via>
void BM_Copy(benchmark::State& state, bool cold) {
  CopyLoop(state, cold, &Via::Copy);
}

// A routine of the library's table, called by its address.
void BM_CopyRow(benchmark::State& state, bool cold,
                const KelvoBaseLib::memory_internal::CopyRow* row) {
  if (!row->available()) {
    state.SkipWithError("this processor does not run the routine");
    return;
  }
  CopyLoop(state, cold, row->routine);
}

// Memory::Copy after Memory::InstallFastest(size), put back afterwards.
// The label names the routine chosen.
void BM_CopyInstalled(benchmark::State& state, bool cold) {
  const SlotsKept slots;
  KelvoBaseLib::Memory::InstallFastest(
      static_cast<std::uint32_t>(state.range(0)));
  const auto* row =
      KelvoBaseLib::memory_internal::FindRow(KelvoBaseLib::Memory::Copy);
  state.SetLabel(row != nullptr ? row->name : "another routine");
  BM_Copy<ViaSlot>(state, cold);
}

#if KELVO_BENCH_AVX2
void BM_CopyAvx2(benchmark::State& state, bool cold) {
  if (!__builtin_cpu_supports("avx2")) {
    state.SkipWithError("no AVX2 on this processor");
    return;
  }
  BM_Copy<ViaAvx2>(state, cold);
}
#endif

// ---------------------------------------------------------------------------
// Mask-and-compare.

#define KELVO_BENCH_GENERAL_REGS_ONLY KELVOBASELIB_GENERAL_REGS_ONLY

KELVO_BENCH_GENERAL_REGS_ONLY inline std::uint32_t Load32(
    const unsigned char* at) {
  std::uint32_t value;
  std::memcpy(&value, at, sizeof value);
  return value;
}

KELVO_BENCH_GENERAL_REGS_ONLY inline std::uint32_t Load16(
    const unsigned char* at) {
  std::uint16_t value;
  std::memcpy(&value, at, sizeof value);
  return value;
}

// The straightforward loop: one 32-bit unit at a time into one accumulator,
// in general registers like the default routine.
KELVO_BENCH_GENERAL_REGS_ONLY __attribute__((noinline)) bool
OneAccumulatorMaskAndCompare(const void* first, const void* second,
                             const void* third, std::uint32_t count) {
  const unsigned char* a = static_cast<const unsigned char*>(first);
  const unsigned char* b = static_cast<const unsigned char*>(second);
  const unsigned char* c = static_cast<const unsigned char*>(third);
  std::uint32_t mismatch = 0;
  for (; count >= 4; count -= 4, a += 4, b += 4, c += 4) {
    mismatch |= (Load32(a) & Load32(b)) ^ Load32(c);
#if defined(__GNUC__)
    // Without this GCC vectorises even in general registers, pairing units
    // into 64-bit words when the regions happen to be 8-byte aligned.
    __asm__("" : "+r"(mismatch));
#endif
  }
  if (count >= 2) mismatch |= (Load16(a) & Load16(b)) ^ Load16(c);
  return mismatch == 0;
}

// `size` bytes of `fill` starting on a 64-byte boundary (a cache line, and
// the widest load of the table), so that a routine measured twice meets the
// same alignment each time.
class LineAlignedBytes {
 public:
  LineAlignedBytes(std::size_t size, unsigned char fill)
      : storage_(size + 63, fill) {
    const std::uintptr_t at = reinterpret_cast<std::uintptr_t>(storage_.data());
    data_ = storage_.data() + ((64 - at % 64) % 64);
  }
  unsigned char* data() const { return data_; }

 private:
  std::vector<unsigned char> storage_;
  unsigned char* data_;
};

// first random, second all ones, third equal to first: every routine reads
// everything. The regions start on 64-byte boundaries; with `misaligned`,
// 1, 2 and 3 bytes past them: no two of them share an alignment.
class MaskBuffers {
 public:
  explicit MaskBuffers(std::size_t size, bool misaligned = false)
      : first_(size + 3, 0),
        second_(size + 3, 0xFF),
        third_(size + 3, 0),
        offset_(misaligned ? 1 : 0) {
    std::mt19937 random(7);
    for (std::size_t i = 0; i < size + 3; ++i) {
      first_.data()[i] = static_cast<unsigned char>(random());
    }
    for (std::size_t i = 0; i < size; ++i) third()[i] = first()[i];
  }
  const unsigned char* first() const { return first_.data() + offset_; }
  const unsigned char* second() const { return second_.data() + 2 * offset_; }
  const unsigned char* third() const { return third_.data() + 3 * offset_; }
  unsigned char* third() { return third_.data() + 3 * offset_; }

 private:
  LineAlignedBytes first_, second_, third_;
  std::size_t offset_;
};

void BM_MaskAndCompare(benchmark::State& state, bool misaligned,
                       KelvoBaseLib::Memory::MaskAndCompareRoutine routine) {
  const std::size_t size = static_cast<std::size_t>(state.range(0));
  const MaskBuffers buffers(size, misaligned);
  for (auto _ : state) {
    benchmark::DoNotOptimize(routine(buffers.first(), buffers.second(),
                                     buffers.third(),
                                     static_cast<std::uint32_t>(size)));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(size));
}

// Cold: each call's three regions on pages of their own, rotating through
// arenas four times the last-level cache as the cold copies do.
void BM_MaskAndCompareCold(
    benchmark::State& state,
    KelvoBaseLib::Memory::MaskAndCompareRoutine routine) {
  const std::size_t size = static_cast<std::size_t>(state.range(0));
  const CopyBuffers buffers(size, true);
  if (!buffers.ok() || !MaskArena().ok()) {
    state.SkipWithError("buffers could not be allocated");
    return;
  }
  std::size_t pair = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(routine(
        buffers.source(pair), MaskArena().bytes() + buffers.offset(pair),
        buffers.destination(pair), static_cast<std::uint32_t>(size)));
    if (++pair == buffers.pairs()) pair = 0;
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(size));
}

// A mask-and-compare slot after Memory::InstallFastest(size), warm or cold,
// put back afterwards. The label names the routine chosen.
void BM_MaskAndCompareInstalled(benchmark::State& state, bool cold,
                                bool noFpu) {
  const SlotsKept slots;
  KelvoBaseLib::Memory::InstallFastest(
      static_cast<std::uint32_t>(state.range(0)));
  const KelvoBaseLib::Memory::MaskAndCompareRoutine routine =
      noFpu ? KelvoBaseLib::Memory::MaskAndCompareNoFpu
            : KelvoBaseLib::Memory::MaskAndCompare;
  const auto* row = KelvoBaseLib::memory_internal::FindRow(routine);
  state.SetLabel(row != nullptr ? row->name : "another routine");
  if (cold) {
    BM_MaskAndCompareCold(state, routine);
  } else {
    BM_MaskAndCompare(state, false, routine);
  }
}

void BM_Memcmp(benchmark::State& state) {
  const std::size_t size = static_cast<std::size_t>(state.range(0));
  const MaskBuffers buffers(size);
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        std::memcmp(buffers.first(), buffers.third(), size));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(size));
}

// ---------------------------------------------------------------------------
// Registration: for each temperature and size, the peers one after another.

// 64 B to 8 KiB (8128 is the size the registration times) are where the
// call through the slot shows beside memcpy; the larger ones are the
// streaming copy's.
const std::int64_t kCopySizes[] = {64,      256,      1024,     4096,
                                   8128,    8192,     64 << 10, 1 << 20,
                                   8 << 20, 32 << 20, 128 << 20};
// 48 bytes is the size the registration times; 4 KiB to 8 MiB, warm and
// cold, decide the default's prefetch.
const std::int64_t kMaskSizes[] = {48,        4 << 10, 16 << 10, 64 << 10,
                                   256 << 10, 1 << 20, 4 << 20,  8 << 20};
// The sizes at which the slots after InstallFastest are measured.
const std::int64_t kInstalledSizes[] = {4 << 10, 64 << 10, 1 << 20, 8 << 20};

bool IsInstalledSize(std::int64_t size) {
  return std::find(std::begin(kInstalledSizes), std::end(kInstalledSizes),
                   size) != std::end(kInstalledSizes);
}

bool RegisterAll() {
  for (bool cold : {false, true}) {
    const std::string temperature = cold ? "cold" : "warm";
    for (std::int64_t size : kCopySizes) {
      auto add = [&](const char* name,
                     void (*function)(benchmark::State&, bool)) {
        benchmark::RegisterBenchmark(
            ("Copy/" + temperature + "/" + name).c_str(), function, cold)
            ->Arg(size)
            ->UseRealTime();
      };
      add("Memory::Copy", &BM_Copy<ViaSlot>);
      if (IsInstalledSize(size)) add("InstalledFastest", &BM_CopyInstalled);
      for (const auto& row : KelvoBaseLib::memory_internal::CopyRoutines()) {
        // The default is memcpy, measured as itself; by its address only
        // where the installed slot is judged against every routine.
        if (row.offer == KelvoBaseLib::memory_internal::Offer::kDefault &&
            !IsInstalledSize(size)) {
          continue;
        }
        benchmark::RegisterBenchmark(
            ("Copy/" + temperature + "/" + row.name).c_str(), &BM_CopyRow, cold,
            &row)
            ->Arg(size)
            ->UseRealTime();
      }
      add("memcpy", &BM_Copy<ViaMemcpy>);
      if (size <= 8192) add("memcpyPointer", &BM_Copy<ViaMemcpyPointer>);
#if KELVO_BENCH_AVX2
      add("AVX2Streaming", &BM_CopyAvx2);
      add("SSE2Streaming", &BM_Copy<ViaSse2>);
#endif
    }
  }
  // Every mask-and-compare of the table beside the peers; the regions of
  // three different alignments, as frames cut from a stream may be, at the
  // larger sizes: a routine must not fall back to narrower loads there.
  auto addMask = [](const std::string& name,
                    KelvoBaseLib::Memory::MaskAndCompareRoutine routine,
                    bool misaligned, std::int64_t size) {
    benchmark::RegisterBenchmark(
        ("MaskAndCompare/" + std::string(misaligned ? "misaligned/" : "") +
         name)
            .c_str(),
        &BM_MaskAndCompare, misaligned, routine)
        ->Arg(size);
  };
  for (std::int64_t size : kMaskSizes) {
    if (size < (4 << 10)) continue;
    auto addCold = [size](const std::string& name,
                          KelvoBaseLib::Memory::MaskAndCompareRoutine routine) {
      benchmark::RegisterBenchmark(("MaskAndCompare/cold/" + name).c_str(),
                                   &BM_MaskAndCompareCold, routine)
          ->Arg(size)
          ->UseRealTime();
    };
    for (const auto& row :
         KelvoBaseLib::memory_internal::MaskAndCompareRoutines()) {
      if (row.available()) addCold(row.name, row.routine);
    }
  }
  // The slots after InstallFastest, warm and cold.
  for (bool cold : {false, true}) {
    for (bool noFpu : {false, true}) {
      for (std::int64_t size : kInstalledSizes) {
        auto* benchmark = benchmark::RegisterBenchmark(
            ("MaskAndCompare/" + std::string(cold ? "cold/" : "") +
             (noFpu ? "InstalledFastestNoFpu" : "InstalledFastest"))
                .c_str(),
            &BM_MaskAndCompareInstalled, cold, noFpu);
        benchmark->Arg(size);
        if (cold) benchmark->UseRealTime();
      }
    }
  }
  for (bool misaligned : {false, true}) {
    for (std::int64_t size : kMaskSizes) {
      if (misaligned && size != (64 << 10) && size != (1 << 20)) continue;
      for (const auto& row :
           KelvoBaseLib::memory_internal::MaskAndCompareRoutines()) {
        if (row.available()) addMask(row.name, row.routine, misaligned, size);
      }
      addMask("OneAccumulator", &OneAccumulatorMaskAndCompare, misaligned,
              size);

      if (!misaligned) {
        benchmark::RegisterBenchmark("MaskAndCompare/memcmp", &BM_Memcmp)
            ->Arg(size);
      }
    }
  }
  return true;
}

const bool kRegistered = RegisterAll();

}  // namespace
