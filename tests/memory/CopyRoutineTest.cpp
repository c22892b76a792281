// SPDX-License-Identifier: Apache-2.0
// The library's copy routines over every source/destination alignment pair,
// with guard bytes around the destination.

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <vector>

#include "MemorySlotsFixture.h"
#include "memory/MemoryInternal.h"
#include "memory/RoutineTable.h"

namespace KelvoBaseLib {
namespace {

using Memory::CopyRoutine;

// A multiple of 64, so the destination behind the front guard has the same offset from a 64-byte
// boundary as the guard's start.
constexpr std::size_t kGuard = 64;
constexpr unsigned char kGuardByte = 0xA5;

// A source and a guarded destination, both placed at a chosen offset from a
// 64-byte boundary.
class CopyBench {
 public:
  // The 128 spare bytes cover up to 63 bytes lost to alignment plus the chosen offset, at most 15
  // in these tests. They also keep both vectors non-empty when the count is 0.
  CopyBench(std::size_t count, std::size_t sourceOffset,
            std::size_t destinationOffset)
      : count_(count),
        source_storage_(count + 128),
        destination_storage_(count + 2 * kGuard + 128) {
    source_ = AlignUp(source_storage_.data()) + sourceOffset;
    front_ = AlignUp(destination_storage_.data()) + destinationOffset;
    destination_ = front_ + kGuard;
    for (std::size_t i = 0; i < count; ++i) {
      // Neighbouring bytes differ by 7 modulo 256, so the pattern repeats only after 256 bytes and
      // a copy shifted by less than that is noticed. For count 10 it starts 11, 18, 25.
      source_[i] = static_cast<unsigned char>(i * 7 + count + 1);
    }
    // Fills the destination as well as both guards, so it holds known contents before the routine
    // runs.
    for (unsigned char* at = front_; at != destination_ + count + kGuard;
         ++at) {
      *at = kGuardByte;
    }
  }

  unsigned char* source() { return source_; }
  unsigned char* destination() { return destination_; }

  // The copy arrived whole and nothing around it changed.
  testing::AssertionResult Check() const {
    for (std::size_t i = 0; i < count_; ++i) {
      if (destination_[i] != source_[i]) {
        return testing::AssertionFailure() << "byte " << i << " not copied";
      }
    }
    for (std::size_t i = 0; i < kGuard; ++i) {
      if (front_[i] != kGuardByte) {
        // Counts back from the destination: index 63 is reported as byte 1 before it, index 0 as
        // byte 64.
        return testing::AssertionFailure() << "guard byte " << (kGuard - i)
                                           << " before the destination changed";
      }
      if (destination_[count_ + i] != kGuardByte) {
        return testing::AssertionFailure()
               << "guard byte " << i << " after the destination changed";
      }
    }
    return testing::AssertionSuccess();
  }

 private:
  static unsigned char* AlignUp(unsigned char* at) {
    const std::uintptr_t address = reinterpret_cast<std::uintptr_t>(at);
    // An address 10 past a boundary moves on by 54. The outer remainder turns the 64 of an already
    // aligned address into 0.
    return at + ((64 - address % 64) % 64);
  }

  std::size_t count_;
  std::vector<unsigned char> source_storage_;
  std::vector<unsigned char> destination_storage_;
  // The three pointers reach into the vectors above, which must not be resized after construction.
  unsigned char* source_;
  unsigned char* front_;
  unsigned char* destination_;
};

testing::AssertionResult CopiesCorrectly(CopyRoutine routine, std::size_t count,
                                         std::size_t sourceOffset,
                                         std::size_t destinationOffset) {
  CopyBench bench(count, sourceOffset, destinationOffset);
  // The routine must return its destination argument, as memcpy does; this is checked after the
  // bytes, so a wrong copy is reported first.
  void* const result = routine(bench.destination(), bench.source(),
                               static_cast<std::uint32_t>(count));
  testing::AssertionResult checked = bench.Check();
  if (!checked) {
    return checked << " (count " << count << ", source offset " << sourceOffset
                   << ", destination offset " << destinationOffset << ")";
  }
  if (result != bench.destination()) {
    return testing::AssertionFailure()
           << "did not return the destination (count " << count << ")";
  }
  return testing::AssertionSuccess();
}

using memory_internal::CopyRow;

class CopyRoutineTest : public testing::TestWithParam<CopyRow> {
 protected:
  void SetUp() override {
    // A skip in SetUp keeps the test body from running, so a routine using unsupported
    // instructions is never called.
    if (!GetParam().available()) {
      GTEST_SKIP() << GetParam().name << " does not run on this processor";
    }
  }
};

// Head, body and tail in every combination: destination offsets 0..15 give
// every head length, source offsets 0..15 both the aligned and the unaligned
// loads, counts 0..100 heads that cover the whole copy, up to six blocks and
// every tail length.
TEST_P(CopyRoutineTest, EveryAlignmentPairAndSmallCount) {
  for (std::size_t destinationOffset = 0; destinationOffset < 16;
       ++destinationOffset) {
    for (std::size_t sourceOffset = 0; sourceOffset < 16; ++sourceOffset) {
      for (std::size_t count = 0; count <= 100; ++count) {
        // That makes 16 * 16 * 101 = 25856 copies for each routine, each with a new bench, so no
        // bytes carry over from one to the next.
        ASSERT_TRUE(CopiesCorrectly(GetParam().routine, count, sourceOffset,
                                    destinationOffset));
      }
    }
  }
}

TEST_P(CopyRoutineTest, LargeCounts) {
  // With {5, 5} aligning one side aligns the other too; with the unequal pairs at most one side
  // can be 16-byte aligned at a time.
  const std::size_t offsets[][2] = {{0, 0}, {5, 5}, {1, 7}, {15, 0}, {0, 9}};
  // 4096 and 8128 are multiples of 64, while 65543 and 1048589 leave 7 and 13 bytes beyond the
  // last multiple of 16.
  for (std::size_t count : {4096u, 8128u, 65543u, 1048589u}) {
    for (const auto& offset : offsets) {
      ASSERT_TRUE(
          CopiesCorrectly(GetParam().routine, count, offset[0], offset[1]));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Routines, CopyRoutineTest,
                         testing::ValuesIn(memory_internal::CopyRoutines()),
                         RowTestName<CopyRow>);

}  // namespace
}  // namespace KelvoBaseLib
