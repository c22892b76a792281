// SPDX-License-Identifier: Apache-2.0
// The public view of the memory routines and InstallFastest with the real
// clock, through the shared library as a streaming program calls them.

#include <KelvoBaseLib/Memory.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <set>
#include <string>
#include <vector>

namespace KelvoBaseLib {
namespace {

// What the slots hold after load, read before any test runs.
const Memory::CopyRoutine gCopyNoFpuAtLoad = Memory::CopyNoFpu;
const Memory::MaskAndCompareRoutine gMaskAndCompareAtLoad =
    Memory::MaskAndCompare;
const Memory::MaskAndCompareRoutine gMaskAndCompareNoFpuAtLoad =
    Memory::MaskAndCompareNoFpu;

// The views of both operations, as one shape.
struct Entry {
  const char* name;
  bool hasRoutine;
  bool usesFpu;
  bool available;
};

std::vector<Entry> CopyEntries(std::uint32_t count) {
  std::vector<Entry> entries;
  for (std::uint32_t index = 0; index < count; ++index) {
    const Memory::CopyRoutineInfo info = Memory::GetCopyRoutine(index);
    entries.push_back(
        {info.name, info.routine != nullptr, info.usesFpu, info.available});
  }
  return entries;
}

std::vector<Entry> MaskAndCompareEntries(std::uint32_t count) {
  std::vector<Entry> entries;
  for (std::uint32_t index = 0; index < count; ++index) {
    const Memory::MaskAndCompareRoutineInfo info =
        Memory::GetMaskAndCompareRoutine(index);
    entries.push_back(
        {info.name, info.routine != nullptr, info.usesFpu, info.available});
  }
  return entries;
}

TEST(RoutineViewTest, EveryEntryIsNamedDistinctAndTheFirstRuns) {
  for (const std::vector<Entry>& entries :
       {CopyEntries(Memory::CopyRoutineCount()),
        MaskAndCompareEntries(Memory::MaskAndCompareRoutineCount())}) {
    ASSERT_FALSE(entries.empty());
    EXPECT_TRUE(entries.front().available);
    std::set<std::string> names;
    for (const Entry& entry : entries) {
      ASSERT_NE(entry.name, nullptr);
      EXPECT_TRUE(entry.hasRoutine) << entry.name;
      EXPECT_TRUE(names.insert(entry.name).second) << entry.name;
    }
  }
}

TEST(RoutineViewTest, PastTheLastEntryIsNull) {
  const std::uint32_t copies = Memory::CopyRoutineCount();
  const std::uint32_t maskAndCompares = Memory::MaskAndCompareRoutineCount();
  for (std::uint32_t past : {0u, 1u, 1000u}) {
    const Memory::CopyRoutineInfo copy = Memory::GetCopyRoutine(copies + past);
    EXPECT_EQ(copy.name, nullptr);
    EXPECT_EQ(copy.routine, nullptr);
    const Memory::MaskAndCompareRoutineInfo maskAndCompare =
        Memory::GetMaskAndCompareRoutine(maskAndCompares + past);
    EXPECT_EQ(maskAndCompare.name, nullptr);
    EXPECT_EQ(maskAndCompare.routine, nullptr);
  }
  const std::uint32_t last = std::numeric_limits<std::uint32_t>::max();
  EXPECT_EQ(Memory::GetCopyRoutine(last).routine, nullptr);
  EXPECT_EQ(Memory::GetMaskAndCompareRoutine(last).routine, nullptr);
}

// The first entry is the default the slots start with; the load-time
// registration leaves the no-FPU copy slot and both mask-and-compare slots
// with it, and the default mask-and-compare keeps to general registers.
TEST(RoutineViewTest, TheFirstEntryIsWhatTheSlotsStartWith) {
  EXPECT_EQ(Memory::GetCopyRoutine(0).routine, gCopyNoFpuAtLoad);
  const Memory::MaskAndCompareRoutineInfo first =
      Memory::GetMaskAndCompareRoutine(0);
  EXPECT_EQ(first.routine, gMaskAndCompareAtLoad);
  EXPECT_EQ(first.routine, gMaskAndCompareNoFpuAtLoad);
  EXPECT_FALSE(first.usesFpu);
}

// The view's entry that holds `routine`, or null.
template <typename Info, typename Routine>
bool Find(Info (*get)(std::uint32_t), std::uint32_t count, Routine routine,
          Info* found) {
  for (std::uint32_t index = 0; index < count; ++index) {
    const Info info = get(index);
    if (info.routine == routine) {
      *found = info;
      return true;
    }
  }
  return false;
}

class InstallFastestTest : public testing::TestWithParam<std::uint32_t> {
 protected:
  void SetUp() override {
    copy_ = Memory::Copy;
    copyNoFpu_ = Memory::CopyNoFpu;
    maskAndCompare_ = Memory::MaskAndCompare;
    maskAndCompareNoFpu_ = Memory::MaskAndCompareNoFpu;
  }
  void TearDown() override {
    Memory::Copy = copy_;
    Memory::CopyNoFpu = copyNoFpu_;
    Memory::MaskAndCompare = maskAndCompare_;
    Memory::MaskAndCompareNoFpu = maskAndCompareNoFpu_;
  }

  Memory::CopyRoutine copy_, copyNoFpu_;
  Memory::MaskAndCompareRoutine maskAndCompare_, maskAndCompareNoFpu_;
};

// Each slot ends with a routine of the view that this processor runs; a
// no-FPU slot only with one that uses no FPU or SIMD registers, or with what
// it held when the library has no such routine.
TEST_P(InstallFastestTest, EverySlotHoldsARoutineItMayHold) {
  Memory::InstallFastest(GetParam());

  Memory::CopyRoutineInfo copy{};
  ASSERT_TRUE(Find(&Memory::GetCopyRoutine, Memory::CopyRoutineCount(),
                   Memory::Copy, &copy));
  EXPECT_TRUE(copy.available) << copy.name;
  if (Memory::CopyNoFpu != copyNoFpu_) {
    ASSERT_TRUE(Find(&Memory::GetCopyRoutine, Memory::CopyRoutineCount(),
                     Memory::CopyNoFpu, &copy));
    EXPECT_TRUE(copy.available) << copy.name;
    EXPECT_FALSE(copy.usesFpu) << copy.name;
  }
  Memory::MaskAndCompareRoutineInfo maskAndCompare{};
  ASSERT_TRUE(Find(&Memory::GetMaskAndCompareRoutine,
                   Memory::MaskAndCompareRoutineCount(), Memory::MaskAndCompare,
                   &maskAndCompare));
  EXPECT_TRUE(maskAndCompare.available) << maskAndCompare.name;
  ASSERT_TRUE(Find(&Memory::GetMaskAndCompareRoutine,
                   Memory::MaskAndCompareRoutineCount(),
                   Memory::MaskAndCompareNoFpu, &maskAndCompare));
  EXPECT_TRUE(maskAndCompare.available) << maskAndCompare.name;
  EXPECT_FALSE(maskAndCompare.usesFpu) << maskAndCompare.name;
}

// The routines chosen copy and compare right at counts around and beyond
// the block size, misaligned too.
TEST_P(InstallFastestTest, TheChosenRoutinesStayCorrectForEveryCount) {
  Memory::InstallFastest(GetParam());
  const std::uint32_t block = GetParam();
  // Room for the largest count at the largest offset, and for the mask read
  // one byte further on.
  std::vector<unsigned char> source(std::max(2 * block, 64u) + 16);
  for (std::size_t i = 0; i < source.size(); ++i) {
    source[i] = static_cast<unsigned char>(i * 29 + 3);
  }
  const std::vector<unsigned char> ones(source.size(), 0xFF);
  for (std::uint32_t count :
       {0u, 1u, 2u, 7u, 64u, block - 1, block, block + 1, 2 * block}) {
    for (std::size_t offset : {0u, 5u}) {
      SCOPED_TRACE(testing::Message()
                   << "count " << count << ", offset " << offset);
      for (Memory::CopyRoutine slot : {Memory::Copy, Memory::CopyNoFpu}) {
        std::vector<unsigned char> destination(source.size() + 8, 0xEE);
        EXPECT_EQ(slot(destination.data() + offset + 1, source.data() + offset,
                       count),
                  destination.data() + offset + 1);
        EXPECT_EQ(std::memcmp(destination.data() + offset + 1,
                              source.data() + offset, count),
                  0);
        EXPECT_EQ(destination[offset], 0xEE);
        EXPECT_EQ(destination[offset + 1 + count], 0xEE);
      }
      for (Memory::MaskAndCompareRoutine slot :
           {Memory::MaskAndCompare, Memory::MaskAndCompareNoFpu}) {
        std::vector<unsigned char> third(source.begin(), source.end());
        EXPECT_TRUE(slot(source.data() + offset, ones.data() + 1,
                         third.data() + offset, count));
        if (count >= 2) {
          // A byte every routine compares: the first of an even count.
          third[offset] ^= 0x10;
          EXPECT_FALSE(slot(source.data() + offset, ones.data() + 1,
                            third.data() + offset, count));
        }
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(BlockSizes, InstallFastestTest,
                         testing::Values(1u, 48u, 4096u, 65539u, 1u << 20));

// A block size of 0 leaves every slot as it was.
TEST(InstallFastestZeroTest, LeavesEverySlot) {
  const Memory::CopyRoutine copy = Memory::Copy;
  const Memory::CopyRoutine copyNoFpu = Memory::CopyNoFpu;
  const Memory::MaskAndCompareRoutine maskAndCompare = Memory::MaskAndCompare;
  const Memory::MaskAndCompareRoutine maskAndCompareNoFpu =
      Memory::MaskAndCompareNoFpu;
  Memory::InstallFastest(0);
  EXPECT_EQ(Memory::Copy, copy);
  EXPECT_EQ(Memory::CopyNoFpu, copyNoFpu);
  EXPECT_EQ(Memory::MaskAndCompare, maskAndCompare);
  EXPECT_EQ(Memory::MaskAndCompareNoFpu, maskAndCompareNoFpu);
}

}  // namespace
}  // namespace KelvoBaseLib
