// SPDX-License-Identifier: Apache-2.0
// The streaming copy. Compiled on every target, empty where there is no
// SSE2. The baseline of 32-bit x86 lacks SSE2, so the functions here carry
// the target attribute themselves rather than the file a -msse2: no inline
// function of a header gets compiled with SSE2 and possibly chosen by the
// linker over its baseline copy.

#include "memory/MemorySSE.h"

#include "platform/Config.h"

#if KELVOBASELIB_HAVE_SSE2

#include <emmintrin.h>

#include <cstddef>
#include <cstring>

#define KELVOBASELIB_SSE2_TARGET __attribute__((target("sse2")))

namespace KelvoBaseLib {
namespace MemorySSE {
namespace {

constexpr std::size_t kBlock = 16;

struct AlignedLoad {
  KELVOBASELIB_SSE2_TARGET static __m128i Load(const unsigned char* at) {
    return _mm_load_si128(reinterpret_cast<const __m128i*>(at));
  }
};

struct UnalignedLoad {
  KELVOBASELIB_SSE2_TARGET static __m128i Load(const unsigned char* at) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
  }
};

KELVOBASELIB_SSE2_TARGET inline void Stream(unsigned char* at, __m128i value) {
  _mm_stream_si128(reinterpret_cast<__m128i*>(at), value);
}

// Streams `blocks` 16-byte blocks to a 16-byte aligned destination, eight
// per round (two cache lines when the destination is line-aligned) while
// enough remain. All loads of a round come before its stores. No software
// prefetch: the hardware prefetcher follows one forward stream on its own,
// and a prefetch per line only took load slots from the loads (the
// streaming copy ran at two thirds of a plain non-temporal copy with it).
template <typename Loader>
KELVOBASELIB_SSE2_TARGET void StreamBlocks(unsigned char* destination,
                                           const unsigned char* source,
                                           std::size_t blocks) {
  constexpr std::size_t kRound = 8;
  for (; blocks >= kRound; blocks -= kRound) {
    __m128i v[kRound];
    for (std::size_t i = 0; i < kRound; ++i) {
      v[i] = Loader::Load(source + i * kBlock);
    }
    for (std::size_t i = 0; i < kRound; ++i) {
      Stream(destination + i * kBlock, v[i]);
    }
    source += kRound * kBlock;
    destination += kRound * kBlock;
  }
  for (; blocks != 0; --blocks) {
    Stream(destination, Loader::Load(source));
    source += kBlock;
    destination += kBlock;
  }
}

}  // namespace

KELVOBASELIB_SSE2_TARGET
void* Copy0(void* destination, const void* source, std::uint32_t count) {
  unsigned char* to = static_cast<unsigned char*>(destination);
  const unsigned char* from = static_cast<const unsigned char*>(source);
  std::size_t left = count;

  // Head: up to the destination's next 16-byte boundary.
  const std::size_t misalignment =
      reinterpret_cast<std::uintptr_t>(to) & (kBlock - 1);
  if (misalignment != 0) {
    const std::size_t head = kBlock - misalignment;
    if (head >= left) {
      std::memcpy(to, from, left);
      return destination;
    }
    std::memcpy(to, from, head);
    to += head;
    from += head;
    left -= head;
  }

  // Body: the source's alignment after the head picks the load once.
  const std::size_t blocks = left / kBlock;
  if ((reinterpret_cast<std::uintptr_t>(from) & (kBlock - 1)) == 0) {
    StreamBlocks<AlignedLoad>(to, from, blocks);
  } else {
    StreamBlocks<UnalignedLoad>(to, from, blocks);
  }
  to += blocks * kBlock;
  from += blocks * kBlock;

  // Tail: the last 1 to 15 bytes.
  const std::size_t tail = left % kBlock;
  if (tail != 0) std::memcpy(to, from, tail);

  // Non-temporal stores are weakly ordered: fence them, so that a flag or
  // lock released after the copy publishes the copied data too.
  _mm_sfence();
  return destination;
}

}  // namespace MemorySSE
}  // namespace KelvoBaseLib

#endif  // KELVOBASELIB_HAVE_SSE2
