// SPDX-License-Identifier: Apache-2.0
// The default mask-and-compare. It holds the no-FPU slots, so every function
// here is compiled for general-purpose registers only: neither the
// vectoriser nor an expanded memcpy may bring floating-point or SIMD
// registers in. The helpers carry the same target as the routine, or the
// compiler would refuse to inline them. A test (memory_codegen) checks the
// generated code.

#include <cstddef>
#include <cstring>
#include <type_traits>

#include "memory/MemoryInternal.h"
#include "platform/Config.h"

namespace KelvoBaseLib {
namespace memory_internal {
namespace {

// The widest general-purpose register. The loads bound the routine, and
// 64-bit words on 64-bit targets take two 32-bit units per load whatever the
// regions' alignment (from 32-bit units the compiler made 64-bit loads only
// when all three regions were 8-byte aligned). Comparing a word is the same
// as comparing the two 32-bit units it holds, so the result does not change.
using Word = std::conditional<sizeof(void*) >= sizeof(std::uint64_t),
                              std::uint64_t, std::uint32_t>::type;
constexpr std::size_t kWord = sizeof(Word);

// Unaligned reads without undefined behaviour; a fixed-size copy compiles
// to one plain load. The builtin, because with _FORTIFY_SOURCE (distribution
// builds) glibc's memcpy is an always-inline wrapper of the default target,
// which a general-regs-only function cannot inline.
template <typename Unit>
KELVOBASELIB_GENERAL_REGS_ONLY inline Unit Load(const unsigned char* at) {
  Unit value;
  __builtin_memcpy(&value, at, sizeof value);
  return value;
}

// The bits in which (first AND second) differs from third, for the unit at
// `offset`.
template <typename Unit>
KELVOBASELIB_GENERAL_REGS_ONLY inline Unit Mismatch(const unsigned char* first,
                                                    const unsigned char* second,
                                                    const unsigned char* third,
                                                    std::size_t offset) {
  return static_cast<Unit>(
      (Load<Unit>(first + offset) & Load<Unit>(second + offset)) ^
      Load<Unit>(third + offset));
}

// What the rounds left, at most seven words: four at once, then one by one,
// then less than a word: a 32-bit unit (with 64-bit words) and for 2 or 3
// bytes one 16-bit unit; the last byte of an odd count is not compared.
KELVOBASELIB_GENERAL_REGS_ONLY inline bool Rest(const unsigned char* a,
                                                const unsigned char* b,
                                                const unsigned char* c,
                                                std::size_t i, std::size_t n,
                                                Word mismatch) {
  Word mismatch1 = 0;
  Word mismatch2 = 0;
  Word mismatch3 = 0;
  if (n - i >= 4 * kWord) {
    mismatch |= Mismatch<Word>(a, b, c, i);
    mismatch1 |= Mismatch<Word>(a, b, c, i + kWord);
    mismatch2 |= Mismatch<Word>(a, b, c, i + 2 * kWord);
    mismatch3 |= Mismatch<Word>(a, b, c, i + 3 * kWord);
    i += 4 * kWord;
  }
  for (; n - i >= kWord; i += kWord) mismatch |= Mismatch<Word>(a, b, c, i);
  if (kWord > 4 && n - i >= 4) {
    mismatch1 |= Mismatch<std::uint32_t>(a, b, c, i);
    i += 4;
  }
  if (n - i >= 2) mismatch2 |= Mismatch<std::uint16_t>(a, b, c, i);
  return (mismatch | mismatch1 | mismatch2 | mismatch3) == 0;
}

// Whole rounds of eight words from `i` into four accumulators, so that
// neither the loop overhead nor the OR chains hold the loads back; one index
// serves all three regions. Returns where the rounds stopped. No software
// prefetch: measured from 4 KiB to 8 MiB, warm and cold, the hardware
// prefetcher alone was never slower, and prefetching a kilobyte ahead cost
// up to a third at 8 MiB warm (the regions in the last-level cache).
KELVOBASELIB_GENERAL_REGS_ONLY inline std::size_t Rounds(
    const unsigned char* a, const unsigned char* b, const unsigned char* c,
    std::size_t i, std::size_t n, Word& mismatch0, Word& mismatch1,
    Word& mismatch2, Word& mismatch3) {
  for (; n - i >= 8 * kWord; i += 8 * kWord) {
    mismatch0 |= Mismatch<Word>(a, b, c, i);
    mismatch1 |= Mismatch<Word>(a, b, c, i + kWord);
    mismatch2 |= Mismatch<Word>(a, b, c, i + 2 * kWord);
    mismatch3 |= Mismatch<Word>(a, b, c, i + 3 * kWord);
    mismatch0 |= Mismatch<Word>(a, b, c, i + 4 * kWord);
    mismatch1 |= Mismatch<Word>(a, b, c, i + 5 * kWord);
    mismatch2 |= Mismatch<Word>(a, b, c, i + 6 * kWord);
    mismatch3 |= Mismatch<Word>(a, b, c, i + 7 * kWord);
  }
  return i;
}

}  // namespace

KELVOBASELIB_GENERAL_REGS_ONLY
bool DefaultMaskAndCompare(const void* first, const void* second,
                           const void* third, std::uint32_t count) {
  const unsigned char* const a = static_cast<const unsigned char*>(first);
  const unsigned char* const b = static_cast<const unsigned char*>(second);
  const unsigned char* const c = static_cast<const unsigned char*>(third);
  const std::size_t n = count;

  Word mismatch0 = 0;
  Word mismatch1 = 0;
  Word mismatch2 = 0;
  Word mismatch3 = 0;
  const std::size_t i =
      Rounds(a, b, c, 0, n, mismatch0, mismatch1, mismatch2, mismatch3);
  return Rest(a, b, c, i, n, mismatch0 | mismatch1 | mismatch2 | mismatch3);
}

}  // namespace memory_internal
}  // namespace KelvoBaseLib
