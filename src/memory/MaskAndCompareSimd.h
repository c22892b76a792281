// SPDX-License-Identifier: Apache-2.0
// MaskAndCompareSimd.h: mask-and-compare routines in SIMD registers, for
// callers to register in the general slot (the library registers none of
// them itself). Each exists where Config.h says its instruction set is built
// (KELVOBASELIB_HAVE_SSE2, _AVX2, _AVX512) and runs only on a processor that
// has it (RoutineTable.h says which). Each compares what the default routine
// compares, the count rounded down to even, and reads every byte of that,
// whatever it finds (no early exit).
//
// Thread safety: they keep no state.

#ifndef KELVOBASELIB_SRC_MEMORY_MASKANDCOMPARESIMD_H_
#define KELVOBASELIB_SRC_MEMORY_MASKANDCOMPARESIMD_H_

#include <cstdint>

#include "platform/Config.h"

namespace KelvoBaseLib {
namespace memory_internal {

#if KELVOBASELIB_HAVE_SSE2
// 16-byte blocks, four a round; the last 15 bytes or less as the default.
bool MaskAndCompareSse2(const void* first, const void* second,
                        const void* third, std::uint32_t count);
#endif
#if KELVOBASELIB_HAVE_AVX2
// 32-byte blocks, four a round, then one 16-byte block; the last 15 bytes or
// less as the default.
bool MaskAndCompareAvx2(const void* first, const void* second,
                        const void* third, std::uint32_t count);
#endif
#if KELVOBASELIB_HAVE_AVX512
// 64-byte blocks, four a round; the last 63 bytes or less through masked
// loads, which read nothing past the count.
bool MaskAndCompareAvx512(const void* first, const void* second,
                          const void* third, std::uint32_t count);
#endif

}  // namespace memory_internal
}  // namespace KelvoBaseLib

#endif  // KELVOBASELIB_SRC_MEMORY_MASKANDCOMPARESIMD_H_
