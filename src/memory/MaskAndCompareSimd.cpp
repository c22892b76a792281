// SPDX-License-Identifier: Apache-2.0
// The SIMD mask-and-compare routines. Compiled on every target, each guarded
// by its instruction set's fact. As for the streaming copy, every function
// carries its target attribute itself rather than the file a -m flag, so the
// library's baseline does not change and no inline function of a header is
// compiled for an instruction set the processor may lack.

#include "memory/MaskAndCompareSimd.h"

#include "platform/Config.h"

#if KELVOBASELIB_HAVE_SSE2
#include <immintrin.h>

#include <cstddef>

#include "memory/MemoryInternal.h"

namespace KelvoBaseLib {
namespace memory_internal {

namespace {

// AVX2 includes SSE2, so helpers under this attribute can be inlined into the AVX2 routine too.
// The reverse fails: a function compiled for SSE2 only cannot inline a helper that needs AVX2.
#define KELVOBASELIB_SSE2_TARGET __attribute__((target("sse2")))

// The bits in which (first AND second) differs from third, one block.
KELVOBASELIB_SSE2_TARGET inline __m128i Mismatch16(const unsigned char* a,
                                                   const unsigned char* b,
                                                   const unsigned char* c) {
  // Unaligned loads, because the callers step through three regions that need not share any
  // alignment.
  const __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a));
  const __m128i second = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b));
  const __m128i third = _mm_loadu_si128(reinterpret_cast<const __m128i*>(c));
  return _mm_xor_si128(_mm_and_si128(first, second), third);
}

// The byte compare turns each zero byte into 0xFF and movemask gathers the 16 top bits, so only an
// all-zero value gives 0xFFFF. A single set bit in byte 3 gives 0xFFF7.
KELVOBASELIB_SSE2_TARGET inline bool IsZero16(__m128i value) {
  return _mm_movemask_epi8(_mm_cmpeq_epi8(value, _mm_setzero_si128())) ==
         0xFFFF;
}

}  // namespace

// Collects mismatch bits over the whole length and tests them once at the end. With count 103, one
// round covers 64 bytes, two single blocks reach 96, and DefaultMaskAndCompare gets the last 7, of
// which it compares 6. A count of 0 or 1 reads nothing and returns true.
KELVOBASELIB_SSE2_TARGET
bool MaskAndCompareSse2(const void* first, const void* second,
                        const void* third, std::uint32_t count) {
  const unsigned char* const a = static_cast<const unsigned char*>(first);
  const unsigned char* const b = static_cast<const unsigned char*>(second);
  const unsigned char* const c = static_cast<const unsigned char*>(third);
  const std::size_t n = count;
  __m128i m0 = _mm_setzero_si128();
  __m128i m1 = _mm_setzero_si128();
  __m128i m2 = _mm_setzero_si128();
  __m128i m3 = _mm_setzero_si128();
  std::size_t i = 0;
  // Written as n - i because i never passes n, so the difference cannot wrap; i + 64 could, near
  // the top of a 32-bit size_t.
  for (; n - i >= 64; i += 64) {
    m0 = _mm_or_si128(m0, Mismatch16(a + i, b + i, c + i));
    m1 = _mm_or_si128(m1, Mismatch16(a + i + 16, b + i + 16, c + i + 16));
    m2 = _mm_or_si128(m2, Mismatch16(a + i + 32, b + i + 32, c + i + 32));
    m3 = _mm_or_si128(m3, Mismatch16(a + i + 48, b + i + 48, c + i + 48));
  }
  // At most three blocks are left here. They can all go into m0, since the accumulators are ORed
  // together before the test.
  for (; n - i >= 16; i += 16) {
    m0 = _mm_or_si128(m0, Mismatch16(a + i, b + i, c + i));
  }
  const bool blocksMatch =
      IsZero16(_mm_or_si128(_mm_or_si128(m0, m1), _mm_or_si128(m2, m3)));
  // Both halves are evaluated: no early exit.
  const bool restMatches = DefaultMaskAndCompare(
      a + i, b + i, c + i, static_cast<std::uint32_t>(n - i));
  // A rest of 0 or 1 bytes counts as a match, so the blocks alone then decide.
  return blocksMatch & restMatches;
}

#if KELVOBASELIB_HAVE_AVX2
#define KELVOBASELIB_AVX2_TARGET __attribute__((target("avx2")))

namespace {

KELVOBASELIB_AVX2_TARGET inline __m256i Mismatch32(const unsigned char* a,
                                                   const unsigned char* b,
                                                   const unsigned char* c) {
  const __m256i first = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a));
  const __m256i second =
      _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b));
  const __m256i third = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(c));
  return _mm256_xor_si256(_mm256_and_si256(first, second), third);
}

}  // namespace

// Same scheme with 32-byte blocks. With count 250, one round covers 128 bytes, three single blocks
// reach 224, one 16-byte block reaches 240, and DefaultMaskAndCompare compares the last 10.
KELVOBASELIB_AVX2_TARGET
bool MaskAndCompareAvx2(const void* first, const void* second,
                        const void* third, std::uint32_t count) {
  const unsigned char* const a = static_cast<const unsigned char*>(first);
  const unsigned char* const b = static_cast<const unsigned char*>(second);
  const unsigned char* const c = static_cast<const unsigned char*>(third);
  const std::size_t n = count;
  __m256i m0 = _mm256_setzero_si256();
  __m256i m1 = _mm256_setzero_si256();
  __m256i m2 = _mm256_setzero_si256();
  __m256i m3 = _mm256_setzero_si256();
  std::size_t i = 0;
  for (; n - i >= 128; i += 128) {
    m0 = _mm256_or_si256(m0, Mismatch32(a + i, b + i, c + i));
    m1 = _mm256_or_si256(m1, Mismatch32(a + i + 32, b + i + 32, c + i + 32));
    m2 = _mm256_or_si256(m2, Mismatch32(a + i + 64, b + i + 64, c + i + 64));
    m3 = _mm256_or_si256(m3, Mismatch32(a + i + 96, b + i + 96, c + i + 96));
  }
  for (; n - i >= 32; i += 32) {
    m0 = _mm256_or_si256(m0, Mismatch32(a + i, b + i, c + i));
  }
  const __m256i wide =
      _mm256_or_si256(_mm256_or_si256(m0, m1), _mm256_or_si256(m2, m3));
  // Folding the upper half onto the lower keeps every mismatch bit and lets the 16-byte block
  // below share the final test.
  __m128i narrow = _mm_or_si128(_mm256_castsi256_si128(wide),
                                _mm256_extracti128_si256(wide, 1));
  // Fewer than 32 bytes remain, so this runs at most once and leaves at most 15.
  if (n - i >= 16) {
    narrow = _mm_or_si128(narrow, Mismatch16(a + i, b + i, c + i));
    i += 16;
  }
  // testz reports whether the AND of its operands is zero; a value ANDed with itself is zero only
  // if it has no bit set.
  const bool blocksMatch = _mm_testz_si128(narrow, narrow) != 0;
  const bool restMatches = DefaultMaskAndCompare(
      a + i, b + i, c + i, static_cast<std::uint32_t>(n - i));
  return blocksMatch & restMatches;
}
#endif  // KELVOBASELIB_HAVE_AVX2

#if KELVOBASELIB_HAVE_AVX512
// The byte-masked loads of the tail need avx512bw; the 512-bit logic needs only avx512f.
#define KELVOBASELIB_AVX512_TARGET __attribute__((target("avx512f,avx512bw")))

namespace {

KELVOBASELIB_AVX512_TARGET inline __m512i Mismatch64(const unsigned char* a,
                                                     const unsigned char* b,
                                                     const unsigned char* c) {
  return _mm512_xor_si512(
      _mm512_and_si512(_mm512_loadu_si512(a), _mm512_loadu_si512(b)),
      _mm512_loadu_si512(c));
}

}  // namespace

// Handles the tail itself through masked loads instead of calling DefaultMaskAndCompare, and
// likewise ignores the last byte of an odd count.
KELVOBASELIB_AVX512_TARGET
bool MaskAndCompareAvx512(const void* first, const void* second,
                          const void* third, std::uint32_t count) {
  const unsigned char* const a = static_cast<const unsigned char*>(first);
  const unsigned char* const b = static_cast<const unsigned char*>(second);
  const unsigned char* const c = static_cast<const unsigned char*>(third);
  const std::size_t n = count;
  __m512i m0 = _mm512_setzero_si512();
  __m512i m1 = _mm512_setzero_si512();
  __m512i m2 = _mm512_setzero_si512();
  __m512i m3 = _mm512_setzero_si512();
  std::size_t i = 0;
  for (; n - i >= 256; i += 256) {
    m0 = _mm512_or_si512(m0, Mismatch64(a + i, b + i, c + i));
    m1 = _mm512_or_si512(m1, Mismatch64(a + i + 64, b + i + 64, c + i + 64));
    m2 = _mm512_or_si512(m2, Mismatch64(a + i + 128, b + i + 128, c + i + 128));
    m3 = _mm512_or_si512(m3, Mismatch64(a + i + 192, b + i + 192, c + i + 192));
  }
  for (; n - i >= 64; i += 64) {
    m0 = _mm512_or_si512(m0, Mismatch64(a + i, b + i, c + i));
  }
  // The even part of what is left, 0 to 62 bytes, through masked loads: the
  // bytes outside the mask are neither read nor able to fault.
  const std::size_t rest = (n - i) & ~std::size_t{1};
  // One bit per byte to load: 7 bytes left give rest 6 and mask 0x3F, none left give mask 0. A
  // shift by 64 would be undefined, but the loop above leaves fewer than 64 bytes.
  const __mmask64 inside = (__mmask64{1} << rest) - 1;  // rest < 64
  // Bytes outside the mask load as zero in all three operands, so they add no mismatch bits.
  const __m512i last =
      _mm512_xor_si512(_mm512_and_si512(_mm512_maskz_loadu_epi8(inside, a + i),
                                        _mm512_maskz_loadu_epi8(inside, b + i)),
                       _mm512_maskz_loadu_epi8(inside, c + i));
  const __m512i all = _mm512_or_si512(
      _mm512_or_si512(m0, m1), _mm512_or_si512(m2, _mm512_or_si512(m3, last)));
  // The mask has one bit for each 64-bit lane that is not zero, so 0 means no difference anywhere.
  return _mm512_test_epi64_mask(all, all) == 0;
}
#endif  // KELVOBASELIB_HAVE_AVX512

}  // namespace memory_internal
}  // namespace KelvoBaseLib

#endif  // KELVOBASELIB_HAVE_SSE2
