// SPDX-License-Identifier: Apache-2.0
// FramePattern.h: the bytes a stream's frames carry after their stamp, for
// the tool's pipeline and the benchmarks' streams alike: the patterns one
// after the other from one xorshift32 sequence, cheap and reproducible, so
// that a frame filled for another number differs from its own almost
// everywhere. The standard library only.

#ifndef KELVOBASELIB_TOOLS_KELVO_FRAMEPATTERN_H_
#define KELVOBASELIB_TOOLS_KELVO_FRAMEPATTERN_H_

#include <cstdint>

namespace kelvo {

// Where the sequence of the first pattern starts.
constexpr std::uint32_t kPatternSeed = 0x9E3779B9u;

// Fills bytes [from, size) of `pattern` with the sequence that continues
// from `state`, and leaves `state` where the next pattern's bytes begin.
inline void FillPattern(unsigned char* pattern, std::uint32_t from,
                        std::uint32_t size, std::uint32_t& state) {
  for (std::uint32_t i = from; i < size; ++i) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    pattern[i] = static_cast<unsigned char>(state);
  }
}

}  // namespace kelvo

#endif  // KELVOBASELIB_TOOLS_KELVO_FRAMEPATTERN_H_
