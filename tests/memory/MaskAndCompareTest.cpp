// SPDX-License-Identifier: Apache-2.0
// Every mask-and-compare routine of the table against a byte-by-byte model,
// over counts, misaligned regions and a difference planted at every position.
// They all compare what the default compares: the count rounded down to
// even.

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "MemorySlotsFixture.h"
#include "memory/MemoryInternal.h"
#include "memory/RoutineTable.h"

namespace KelvoBaseLib {
namespace {

using memory_internal::MaskAndCompareRow;

// What the routine promises: (first AND second) == third at every byte below
// the count rounded down to even.
bool Model(const unsigned char* first, const unsigned char* second,
           const unsigned char* third, std::uint32_t count) {
  for (std::uint32_t i = 0; i < (count & ~1u); ++i) {
    if ((first[i] & second[i]) != third[i]) return false;
  }
  return true;
}

// Three regions of random bytes at chosen misalignments, third set so that
// the regions match everywhere.
class Regions {
 public:
  Regions(std::uint32_t count, int offsetFirst, int offsetSecond,
          int offsetThird, std::uint32_t seed)
      : storage_(3 * (count + 16)) {
    std::mt19937 random(seed);
    for (unsigned char& byte : storage_)
      byte = static_cast<unsigned char>(random());
    first_ = storage_.data() + offsetFirst;
    second_ = storage_.data() + (count + 16) + offsetSecond;
    third_ = storage_.data() + 2 * (count + 16) + offsetThird;
    for (std::uint32_t i = 0; i < count; ++i)
      third_[i] = first_[i] & second_[i];
  }

  unsigned char* first() { return first_; }
  unsigned char* second() { return second_; }
  unsigned char* third() { return third_; }

 private:
  std::vector<unsigned char> storage_;
  unsigned char* first_;
  unsigned char* second_;
  unsigned char* third_;
};

struct Offsets {
  int first, second, third;
};

constexpr Offsets kOffsets[] = {{0, 0, 0}, {1, 2, 3}, {3, 1, 2}, {2, 3, 1}};

class MaskAndCompareTest : public testing::TestWithParam<MaskAndCompareRow> {
 protected:
  void SetUp() override {
    if (!GetParam().available()) {
      GTEST_SKIP() << GetParam().name << " does not run on this processor";
    }
  }
  bool Compare(const void* first, const void* second, const void* third,
               std::uint32_t count) const {
    return GetParam().routine(first, second, third, count);
  }
  testing::AssertionResult AgreesWithModel(Regions& regions,
                                           std::uint32_t count) const;
};

// Checks one call and the call with first and second exchanged.
testing::AssertionResult MaskAndCompareTest::AgreesWithModel(
    Regions& regions, std::uint32_t count) const {
  const bool expected =
      Model(regions.first(), regions.second(), regions.third(), count);
  const bool got =
      Compare(regions.first(), regions.second(), regions.third(), count);
  const bool swapped =
      Compare(regions.second(), regions.first(), regions.third(), count);
  if (got == expected && swapped == expected)
    return testing::AssertionSuccess();
  return testing::AssertionFailure()
         << "count " << count << ": expected " << expected << ", got " << got
         << ", exchanged " << swapped;
}

std::vector<std::uint32_t> Counts() {
  std::vector<std::uint32_t> counts;
  for (std::uint32_t n = 0; n <= 70; ++n) counts.push_back(n);
  for (std::uint32_t n : {127u, 128u, 255u, 1000u, 4097u, 4098u}) {
    counts.push_back(n);
  }
  return counts;
}

TEST_P(MaskAndCompareTest, ZeroAndOneByteReadNothing) {
  EXPECT_TRUE(Compare(nullptr, nullptr, nullptr, 0));
  EXPECT_TRUE(Compare(nullptr, nullptr, nullptr, 1));
}

TEST_P(MaskAndCompareTest, MatchingRegionsCompareEqual) {
  for (const Offsets& offsets : kOffsets) {
    for (std::uint32_t count : Counts()) {
      Regions regions(count, offsets.first, offsets.second, offsets.third,
                      count);
      ASSERT_TRUE(
          Compare(regions.first(), regions.second(), regions.third(), count))
          << "count " << count << " offsets " << offsets.first << offsets.second
          << offsets.third;
    }
  }
}

// A mismatch at each position in turn, inside the count and just past it:
// found exactly when it lies below the count rounded down to even. Both
// kinds of mismatch: a bit of third set where first AND second is clear,
// and one clear where it is set.
TEST_P(MaskAndCompareTest, FindsEveryMismatchInsideTheComparedBytes) {
  for (const Offsets& offsets : kOffsets) {
    for (std::uint32_t count : Counts()) {
      const std::uint32_t step = count > 128 ? 61 : 1;
      for (std::uint32_t at = 0; at < count + 2; at += step) {
        for (int bit : {0, 7}) {
          Regions regions(count + 2, offsets.first, offsets.second,
                          offsets.third, at * 31 + count);
          regions.third()[at] ^= static_cast<unsigned char>(1u << bit);
          ASSERT_TRUE(AgreesWithModel(regions, count))
              << " mismatch at " << at << " bit " << bit << " offsets "
              << offsets.first << offsets.second << offsets.third;
        }
      }
    }
  }
}

// Large counts, many whole rounds: a mismatch at
// the start, inside, in the last rounds and in what they leave, and in the
// odd last byte (not compared), over aligned and misaligned regions.
TEST_P(MaskAndCompareTest, FindsMismatchesInLargeCounts) {
  for (const Offsets& offsets : kOffsets) {
    for (std::uint32_t count : {256u * 1024u, 256u * 1024u + 77u}) {
      Regions regions(count + 2, offsets.first, offsets.second, offsets.third,
                      count);
      std::vector<std::uint32_t> positions = {
          0, 1, 63, 4096, count / 2, count / 2 + 5, count - 130, count - 72};
      for (std::uint32_t at = count - 24; at < count + 2; ++at) {
        positions.push_back(at);
      }
      EXPECT_TRUE(AgreesWithModel(regions, count));
      for (std::uint32_t at : positions) {
        regions.third()[at] ^= 0x80;
        EXPECT_TRUE(AgreesWithModel(regions, count))
            << " mismatch at " << at << " offsets " << offsets.first
            << offsets.second << offsets.third;
        regions.third()[at] ^= 0x80;
      }
    }
  }
}

TEST_P(MaskAndCompareTest, SmallCountsCompareWholeUnitsOnly) {
  // first AND second = 0xF0 everywhere; third differs in byte 5 only.
  const unsigned char first[8] = {0xFF, 0xFF, 0xFF, 0xFF,
                                  0xFF, 0xFF, 0xFF, 0xFF};
  const unsigned char second[8] = {0xF0, 0xF0, 0xF0, 0xF0,
                                   0xF0, 0xF0, 0xF0, 0xF0};
  const unsigned char third[8] = {0xF0, 0xF0, 0xF0, 0xF0,
                                  0xF0, 0xF1, 0xF0, 0xF0};
  struct Case {
    std::uint32_t count;
    bool equal;
  };
  const Case cases[] = {{2, true},  {3, true},  {4, true}, {5, true},
                        {6, false}, {7, false}, {8, false}};
  for (const Case& c : cases) {
    EXPECT_EQ(Compare(first, second, third, c.count), c.equal)
        << "count " << c.count;
  }
  // A third bit where first AND second is clear (bit 0 of byte 5) is a
  // mismatch whichever input carries the mask.
  EXPECT_FALSE(Compare(second, first, third, 6));
}

INSTANTIATE_TEST_SUITE_P(
    Routines, MaskAndCompareTest,
    testing::ValuesIn(memory_internal::MaskAndCompareRoutines()),
    RowTestName<MaskAndCompareRow>);

}  // namespace
}  // namespace KelvoBaseLib
