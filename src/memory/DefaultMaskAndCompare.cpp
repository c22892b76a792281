// The default mask-and-compare. It holds the no-FPU slots, so every function
// here is compiled for general-purpose registers only: neither the
// vectoriser nor an expanded memcpy may bring floating-point or SIMD
// registers in. The helpers carry the same target as the routine, or the
// compiler would refuse to inline them. CI checks the generated code.

#include <cstddef>
#include <cstring>

#include "memory/MemoryInternal.h"

#if defined(__GNUC__) && \
    (defined(__x86_64__) || defined(__i386__) || defined(__aarch64__))
#define KELVOBASELIB_GENERAL_REGS_ONLY \
  __attribute__((target("general-regs-only")))
// With _FORTIFY_SOURCE (distribution builds), glibc's memcpy is an
// always-inline wrapper of the default target, which a general-regs-only
// function cannot inline; the builtin is the same copy without the wrapper.
#define KELVOBASELIB_LOAD_COPY __builtin_memcpy
#else
#define KELVOBASELIB_GENERAL_REGS_ONLY
#define KELVOBASELIB_LOAD_COPY std::memcpy
#endif

namespace KelvoBaseLib {
namespace memory_internal {
namespace {

// Unaligned reads without undefined behaviour; a fixed-size memcpy compiles
// to one plain load.
KELVOBASELIB_GENERAL_REGS_ONLY inline std::uint32_t Load32(
    const unsigned char* at) {
  std::uint32_t value;
  KELVOBASELIB_LOAD_COPY(&value, at, sizeof value);
  return value;
}

KELVOBASELIB_GENERAL_REGS_ONLY inline std::uint32_t Load16(
    const unsigned char* at) {
  std::uint16_t value;
  KELVOBASELIB_LOAD_COPY(&value, at, sizeof value);
  return value;
}

// The bits in which (first AND second) differs from third, for the 32-bit
// unit at `offset`.
KELVOBASELIB_GENERAL_REGS_ONLY inline std::uint32_t Mismatch32(
    const unsigned char* first, const unsigned char* second,
    const unsigned char* third, std::size_t offset) {
  return (Load32(first + offset) & Load32(second + offset)) ^
         Load32(third + offset);
}

}  // namespace

KELVOBASELIB_GENERAL_REGS_ONLY
bool DefaultMaskAndCompare(const void* first, const void* second,
                           const void* third, std::uint32_t count) {
  const unsigned char* const a = static_cast<const unsigned char*>(first);
  const unsigned char* const b = static_cast<const unsigned char*>(second);
  const unsigned char* const c = static_cast<const unsigned char*>(third);
  const std::size_t n = count;

  // Eight units per round into four accumulators, so that neither the loop
  // overhead nor the OR chains hold the loads back; one index serves all
  // three regions.
  std::uint32_t mismatch0 = 0;
  std::uint32_t mismatch1 = 0;
  std::uint32_t mismatch2 = 0;
  std::uint32_t mismatch3 = 0;
  std::size_t i = 0;
  for (; n - i >= 32; i += 32) {
    mismatch0 |= Mismatch32(a, b, c, i);
    mismatch1 |= Mismatch32(a, b, c, i + 4);
    mismatch2 |= Mismatch32(a, b, c, i + 8);
    mismatch3 |= Mismatch32(a, b, c, i + 12);
    mismatch0 |= Mismatch32(a, b, c, i + 16);
    mismatch1 |= Mismatch32(a, b, c, i + 20);
    mismatch2 |= Mismatch32(a, b, c, i + 24);
    mismatch3 |= Mismatch32(a, b, c, i + 28);
  }
  // At most seven units left: four at once, then one by one.
  if (n - i >= 16) {
    mismatch0 |= Mismatch32(a, b, c, i);
    mismatch1 |= Mismatch32(a, b, c, i + 4);
    mismatch2 |= Mismatch32(a, b, c, i + 8);
    mismatch3 |= Mismatch32(a, b, c, i + 12);
    i += 16;
  }
  for (; n - i >= 4; i += 4) mismatch0 |= Mismatch32(a, b, c, i);
  // 2 or 3 bytes left: one 16-bit unit; the last byte of an odd count is
  // not compared.
  if (n - i >= 2) {
    mismatch1 |= (Load16(a + i) & Load16(b + i)) ^ Load16(c + i);
  }
  return (mismatch0 | mismatch1 | mismatch2 | mismatch3) == 0;
}

}  // namespace memory_internal
}  // namespace KelvoBaseLib
