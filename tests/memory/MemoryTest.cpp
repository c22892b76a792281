// SPDX-License-Identifier: Apache-2.0
// The memory routines as users reach them, through the shared library.

#include <KelvoBaseLib/Memory.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <vector>

namespace KelvoBaseLib {
namespace {

// Keeps the address of the slot rather than the routine in it. The parameter values are built
// before the test body runs, so the routine is read through the pointer only at the call and a
// later change of the slot is still seen.
struct CopySlot {
  const char* name;
  Memory::CopyRoutine* slot;
};

void PrintTo(const CopySlot& value, std::ostream* out) { *out << value.name; }

class CopySlotTest : public testing::TestWithParam<CopySlot> {};

// Whichever routine the load-time registration left in the slot copies and
// returns the destination, also for misaligned regions.
TEST_P(CopySlotTest, CopiesAndReturnsTheDestination) {
  // Large enough for the longest read: offset 8 plus 65537 bytes ends at 65545.
  std::vector<unsigned char> source(70000);
  for (std::size_t i = 0; i < source.size(); ++i) {
    // The factor 13 is odd, so the 256 values in a row differ, and a copy taken from a slightly
    // shifted source does not match.
    source[i] = static_cast<unsigned char>(i * 13 + 5);
  }
  for (std::uint32_t count : {0u, 1u, 15u, 16u, 100u, 8128u, 65537u}) {
    for (std::size_t offset : {0u, 3u, 8u}) {
      // The last index checked is offset + 1 + count, at most count + 9, so the 32 spare bytes
      // keep both guard bytes inside the vector, also for count 0.
      std::vector<unsigned char> destination(count + 32, 0xEE);
      void* result = (*GetParam().slot)(destination.data() + offset + 1,
                                        source.data() + offset, count);
      EXPECT_EQ(result, destination.data() + offset + 1);
      EXPECT_EQ(std::memcmp(destination.data() + offset + 1,
                            source.data() + offset, count),
                0)
          << "count " << count;
      // The bytes directly before and after the copied range must keep their fill value. With
      // count 0 the two are neighbours, so a single stray byte at the destination shows.
      EXPECT_EQ(destination[offset], 0xEE);
      EXPECT_EQ(destination[offset + 1 + count], 0xEE);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Slots, CopySlotTest,
                         testing::Values(CopySlot{"Copy", &Memory::Copy},
                                         CopySlot{"CopyNoFpu",
                                                  &Memory::CopyNoFpu}),
                         [](const testing::TestParamInfo<CopySlot>& info) {
                           return std::string(info.param.name);
                         });

TEST(MaskAndCompareSlotTest, BothSlotsHoldTheDefaultAfterLoad) {
  // Nothing registers a mask-and-compare routine at load.
  EXPECT_EQ(Memory::MaskAndCompare, Memory::MaskAndCompareNoFpu);
  const unsigned char first[6] = {0xFF, 0x0F, 0xAA, 0x55, 0x12, 0x34};
  const unsigned char second[6] = {0x3C, 0xFF, 0xF0, 0x0F, 0xFF, 0xFF};
  // Each byte is first & second, for example 0xAA & 0xF0 = 0xA0 and 0x55 & 0x0F = 0x05, so the
  // masked comparison holds for the whole range.
  unsigned char third[6] = {0x3C, 0x0F, 0xA0, 0x05, 0x12, 0x34};
  for (Memory::MaskAndCompareRoutine routine :
       {Memory::MaskAndCompare, Memory::MaskAndCompareNoFpu}) {
    EXPECT_TRUE(routine(first, second, third, 6));
    // Changes only the last byte, 0x34 to 0xB4, so a routine that stops short of the end still
    // answers true and fails here. The second flip restores the byte for the next routine.
    third[5] ^= 0x80;
    EXPECT_FALSE(routine(first, second, third, 6));
    third[5] ^= 0x80;
  }
}

// Candidates far slower than any plausible default: each call takes at
// least 20 ms, where the default takes microseconds at most.
int gSlowCalls = 0;

void SpinFor20ms() {
  const auto end =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(20);
  while (std::chrono::steady_clock::now() < end) {
  }
}

void* SlowCopy(void* destination, const void* source, std::uint32_t count) {
  ++gSlowCalls;
  SpinFor20ms();
  std::memcpy(destination, source, count);
  return destination;
}

bool SlowMaskAndCompare(const void*, const void*, const void*, std::uint32_t) {
  ++gSlowCalls;
  SpinFor20ms();
  return true;
}

TEST(PublicRegistrationTest, SlowerCandidatesAreTimedAndLeftOut) {
  const Memory::CopyRoutine copy = Memory::Copy;
  const Memory::CopyRoutine copyNoFpu = Memory::CopyNoFpu;
  gSlowCalls = 0;
  Memory::RegisterCopy(&SlowCopy, false, "slow copy");
  // One call in each of three passes. Timing the routine already in the slot, if that happens too,
  // does not count, because only the slow candidates increment the counter.
  EXPECT_EQ(gSlowCalls, 3);
  EXPECT_EQ(Memory::Copy, copy);
  EXPECT_EQ(Memory::CopyNoFpu, copyNoFpu);

  const Memory::MaskAndCompareRoutine maskAndCompare = Memory::MaskAndCompare;
  gSlowCalls = 0;
  Memory::RegisterMaskAndCompare(&SlowMaskAndCompare, false, nullptr);
  // Two calls in each of three passes.
  EXPECT_EQ(gSlowCalls, 6);
  EXPECT_EQ(Memory::MaskAndCompare, maskAndCompare);
  // Comparing the no-FPU slot with the value saved from the general slot relies on both holding
  // the same routine beforehand.
  EXPECT_EQ(Memory::MaskAndCompareNoFpu, maskAndCompare);
}

}  // namespace
}  // namespace KelvoBaseLib
