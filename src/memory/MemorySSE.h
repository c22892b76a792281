// SPDX-License-Identifier: Apache-2.0
// MemorySSE.h: the streaming SSE2 copy. It exists where Config.h says
// KELVOBASELIB_HAVE_SSE2; code that may use it tests that macro.
//
// Thread safety: Copy0 keeps no state; any number of threads may run it at
// once on disjoint destinations.

#ifndef KELVOBASELIB_SRC_MEMORY_MEMORYSSE_H_
#define KELVOBASELIB_SRC_MEMORY_MEMORYSSE_H_

#include <cstdint>

#include "platform/Config.h"

#if KELVOBASELIB_HAVE_SSE2
namespace KelvoBaseLib {
namespace MemorySSE {

// Copies `count` bytes and returns `destination`; the regions must not
// overlap. Bytes up to the destination's next 16-byte boundary and the last
// count mod 16 bytes go through memcpy (all of them when the copy ends before
// that boundary); every 16-byte block between is loaded with one load, aligned
// or unaligned as the source is after the head, and written with a
// non-temporal store, so a large copy does not pull its destination into the
// caches. A store fence before returning makes the streamed data visible to
// any thread that later synchronises with the caller. Only call it on a
// processor with SSE2.
void* Copy0(void* destination, const void* source, std::uint32_t count);

}  // namespace MemorySSE
}  // namespace KelvoBaseLib
#endif  // KELVOBASELIB_HAVE_SSE2

#endif  // KELVOBASELIB_SRC_MEMORY_MEMORYSSE_H_
