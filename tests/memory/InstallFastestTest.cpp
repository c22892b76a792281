// SPDX-License-Identifier: Apache-2.0
// InstallFastest's choice among the routines of the tables, fed scripted
// times through the internal seam.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "MemorySlotsFixture.h"
#include "memory/MemoryInternal.h"
#include "memory/RoutineTable.h"

namespace KelvoBaseLib {
namespace {

using Memory::CopyRoutine;
using Memory::MaskAndCompareRoutine;
using memory_internal::kMeasurementFailed;

// How a scripted measurement times the candidate at `index` of `count`.
enum class Shape {
  kLastFastest,
  kFirstFastest,
  kAllEqual,
  kOnlyFirstMeasured,  // the others failed (or found equal regions unequal)
  kAllFailed,
  kStorageRefused,
};

std::uint32_t TimeOf(Shape shape, std::size_t index) {
  const auto at = static_cast<std::uint32_t>(index);
  switch (shape) {
    case Shape::kLastFastest:
      return 1000 - at;
    case Shape::kFirstFastest:
      return 10 + at;
    case Shape::kAllEqual:
      return 50;
    case Shape::kOnlyFirstMeasured:
      return index == 0 ? 70 : kMeasurementFailed;
    case Shape::kAllFailed:
    case Shape::kStorageRefused:
      break;
  }
  return kMeasurementFailed;
}

// Which candidate a slot should end with.
enum class Expect { kLast, kFirst, kUnchanged };

template <typename Routine>
struct Script {
  static Shape shape;
  static std::vector<std::uint32_t> blockSizes;
  static std::vector<Routine> measured;

  static bool Measure(std::uint32_t blockSize, const Routine* routines,
                      std::uint32_t* times, std::size_t count) {
    blockSizes.push_back(blockSize);
    measured.assign(routines, routines + count);
    if (shape == Shape::kStorageRefused) return false;
    for (std::size_t index = 0; index < count; ++index) {
      times[index] = TimeOf(shape, index);
    }
    return true;
  }
  static void Reset(Shape scripted) {
    shape = scripted;
    blockSizes.clear();
    measured.clear();
  }
};

template <typename Routine>
Shape Script<Routine>::shape = Shape::kAllEqual;
template <typename Routine>
std::vector<std::uint32_t> Script<Routine>::blockSizes;
template <typename Routine>
std::vector<Routine> Script<Routine>::measured;

struct CopyOperation {
  using Routine = CopyRoutine;
  static std::string Name() { return "Copy"; }
  static memory_internal::RoutineTable<Routine> Table() {
    return memory_internal::CopyRoutines();
  }
  static Routine& General() { return Memory::Copy; }
  static Routine& NoFpu() { return Memory::CopyNoFpu; }
  static Routine StoredGeneral() { return &FakeCopy<1>; }
  static Routine StoredNoFpu() { return &FakeCopy<2>; }
};

struct MaskAndCompareOperation {
  using Routine = MaskAndCompareRoutine;
  static std::string Name() { return "MaskAndCompare"; }
  static memory_internal::RoutineTable<Routine> Table() {
    return memory_internal::MaskAndCompareRoutines();
  }
  static Routine& General() { return Memory::MaskAndCompare; }
  static Routine& NoFpu() { return Memory::MaskAndCompareNoFpu; }
  static Routine StoredGeneral() { return &FakeMaskAndCompare<3>; }
  static Routine StoredNoFpu() { return &FakeMaskAndCompare<4>; }
};

// The rows of the operation's table that this processor runs, in order,
// with `onlyNoFpu` those registered as using no FPU or SIMD registers.
template <typename Operation>
std::vector<typename Operation::Routine> Available(bool onlyNoFpu) {
  std::vector<typename Operation::Routine> routines;
  for (const auto& row : Operation::Table()) {
    if (row.available() && !(onlyNoFpu && row.usesFpu)) {
      routines.push_back(row.routine);
    }
  }
  return routines;
}

// What a slot should hold: the first or last of `candidates` (those the
// test knows to have the shortest time), or what it held.
template <typename Routine>
Routine Expected(Expect expect, const std::vector<Routine>& candidates,
                 Routine stored) {
  if (expect == Expect::kUnchanged || candidates.empty()) return stored;
  return expect == Expect::kFirst ? candidates.front() : candidates.back();
}

struct Case {
  const char* name;
  Shape shape;
  Expect general;
  // Of the no-FPU candidates; under kOnlyFirstMeasured only the table's
  // first row, the default, has a time, so the no-FPU slot takes it where
  // the default uses no FPU or SIMD registers and keeps its routine
  // otherwise.
  Expect noFpu;
};

const Case kCases[] = {
    {"the last fastest", Shape::kLastFastest, Expect::kLast, Expect::kLast},
    {"the first fastest", Shape::kFirstFastest, Expect::kFirst, Expect::kFirst},
    {"a tie goes to the first", Shape::kAllEqual, Expect::kFirst,
     Expect::kFirst},
    {"failed measurements stay out", Shape::kOnlyFirstMeasured, Expect::kFirst,
     Expect::kFirst},
    {"every measurement failed", Shape::kAllFailed, Expect::kUnchanged,
     Expect::kUnchanged},
    {"storage refused", Shape::kStorageRefused, Expect::kUnchanged,
     Expect::kUnchanged},
};

template <typename Operation>
class InstallFastestTest : public MemorySlotsFixture {};

using Operations = testing::Types<CopyOperation, MaskAndCompareOperation>;

TYPED_TEST_SUITE(InstallFastestTest, Operations, OperationNames);

// Each case scripted for one operation, the other operation's times all
// equal: the scripted operation's slots end as the case says, the no-FPU
// slot only ever with a row registered as FPU-free, and no best time moves.
TYPED_TEST(InstallFastestTest, ChoiceTable) {
  using Operation = TypeParam;
  using Routine = typename Operation::Routine;
  const std::vector<Routine> candidates = Available<Operation>(false);
  const std::vector<Routine> noFpuCandidates = Available<Operation>(true);
  ASSERT_FALSE(candidates.empty()) << "the default always runs";
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    StoreFakesEverywhere();
    Script<CopyRoutine>::Reset(Shape::kAllEqual);
    Script<MaskAndCompareRoutine>::Reset(Shape::kAllEqual);
    Script<Routine>::Reset(c.shape);
    memory_internal::InstallFastestMeasuredBy(
        4096, &Script<CopyRoutine>::Measure,
        &Script<MaskAndCompareRoutine>::Measure);

    EXPECT_EQ(Script<Routine>::blockSizes, std::vector<std::uint32_t>{4096});
    EXPECT_EQ(Script<Routine>::measured, candidates);
    EXPECT_EQ(Operation::General(),
              Expected(c.general, candidates, Operation::StoredGeneral()));
    // Under kOnlyFirstMeasured the one timed routine is the table's first.
    const std::vector<Routine> timedNoFpu =
        c.shape == Shape::kOnlyFirstMeasured
            ? (noFpuCandidates.empty() ||
                       noFpuCandidates.front() != candidates.front()
                   ? std::vector<Routine>{}
                   : std::vector<Routine>{candidates.front()})
            : noFpuCandidates;
    EXPECT_EQ(Operation::NoFpu(),
              Expected(c.noFpu, timedNoFpu, Operation::StoredNoFpu()));
    ExpectBestTimesStored();
  }
}

using InstallFastestZeroTest = MemorySlotsFixture;

// A block size of 0 measures nothing and leaves every slot.
TEST_F(InstallFastestZeroTest, BlockSizeZeroMeasuresNothing) {
  StoreFakesEverywhere();
  Script<CopyRoutine>::Reset(Shape::kLastFastest);
  Script<MaskAndCompareRoutine>::Reset(Shape::kLastFastest);
  memory_internal::InstallFastestMeasuredBy(
      0, &Script<CopyRoutine>::Measure,
      &Script<MaskAndCompareRoutine>::Measure);
  EXPECT_TRUE(Script<CopyRoutine>::blockSizes.empty());
  EXPECT_TRUE(Script<MaskAndCompareRoutine>::blockSizes.empty());
  ExpectFakesEverywhere();
}

}  // namespace
}  // namespace KelvoBaseLib
