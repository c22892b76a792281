// SPDX-License-Identifier: Apache-2.0
// The registration decision and the load-time registration, fed scripted
// measurement times through the internal seam.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "MemorySlotsFixture.h"
#include "memory/MemoryInternal.h"

namespace KelvoBaseLib {
namespace {

using Memory::CopyRoutine;
using Memory::MaskAndCompareRoutine;
using memory_internal::kMeasurementFailed;

// Hands out scripted times in order and records what was measured.
template <typename Routine>
struct Script {
  // The registration takes the measurement as a plain function pointer, which cannot carry an
  // object, so the script lives in static members. Each Routine type gets its own set, which keeps
  // the copy script and the mask-and-compare script apart.
  static std::vector<std::uint32_t> times;
  static std::size_t next;
  static std::vector<Routine> measured;

  // Must run before each registration that is checked: it rewinds to the first time and drops the
  // routines recorded by the previous one.
  static void Reset(const std::vector<std::uint32_t>& scripted) {
    times = scripted;
    next = 0;
    measured.clear();
  }

  static std::uint32_t Measure(Routine routine) {
    // Recorded before the check for remaining times, so a surplus measurement also appears in the
    // recorded list.
    measured.push_back(routine);
    if (next == times.size()) {
      ADD_FAILURE() << "measured more often than scripted";
      // An arbitrary time lets the registration finish after the failure is reported, instead of
      // reading past the end of the script.
      return 12345;
    }
    return times[next++];
  }
};

template <typename Routine>
std::vector<std::uint32_t> Script<Routine>::times;
template <typename Routine>
std::size_t Script<Routine>::next = 0;
template <typename Routine>
std::vector<Routine> Script<Routine>::measured;

// The routines of a case, by name.
enum Id { kNone, kDefault, kA, kB, kC };

// One operation's slots, best times and registration.
struct CopyOperation {
  using Routine = CopyRoutine;
  static std::string Name() { return "Copy"; }
  static Routine& General() { return Memory::Copy; }
  static Routine& NoFpu() { return Memory::CopyNoFpu; }
  static std::uint32_t& BestGeneral() { return memory_internal::BestCopyTime; }
  static std::uint32_t& BestNoFpu() {
    return memory_internal::BestCopyNoFpuTime;
  }
  static Routine Of(Id id) {
    switch (id) {
      case kDefault:
        return &memory_internal::DefaultCopy;
      case kA:
        return &FakeCopy<1>;
      case kB:
        return &FakeCopy<2>;
      case kC:
        return &FakeCopy<3>;
      case kNone:
        break;
    }
    return nullptr;
  }
  static void Register(Routine routine, bool usesFpu) {
    memory_internal::RegisterCopyMeasuredBy(routine, usesFpu,
                                            &Script<Routine>::Measure);
  }
};

struct MaskAndCompareOperation {
  using Routine = MaskAndCompareRoutine;
  static std::string Name() { return "MaskAndCompare"; }
  static Routine& General() { return Memory::MaskAndCompare; }
  static Routine& NoFpu() { return Memory::MaskAndCompareNoFpu; }
  static std::uint32_t& BestGeneral() {
    return memory_internal::BestMaskAndCompareTime;
  }
  static std::uint32_t& BestNoFpu() {
    return memory_internal::BestMaskAndCompareNoFpuTime;
  }
  static Routine Of(Id id) {
    switch (id) {
      case kDefault:
        return &memory_internal::DefaultMaskAndCompare;
      case kA:
        return &FakeMaskAndCompare<1>;
      case kB:
        return &FakeMaskAndCompare<2>;
      case kC:
        return &FakeMaskAndCompare<3>;
      case kNone:
        break;
    }
    return nullptr;
  }
  static void Register(Routine routine, bool usesFpu) {
    memory_internal::RegisterMaskAndCompareMeasuredBy(
        routine, usesFpu, &Script<Routine>::Measure);
  }
};

// A failed measurement compares as a very long time: a time such as 5000000 is below it, so any
// such candidate beats a routine that could not be measured, while a failed candidate does not
// beat a measured one.
constexpr std::uint32_t F = kMeasurementFailed;

// One registration. The lists times and measured have the same length: two entries when the
// general best time is 0 and the slot's routine is timed first, one entry when only the candidate
// is timed.
struct Step {
  Id storeFirst;  // a direct store into the general slot before registering
  Id candidate;
  bool usesFpu;
  std::vector<std::uint32_t> times;  // what the measurements give, in order
  std::vector<Id> measured;          // what is measured, in order
};

// The expected slots and best times hold after the last step; between steps only the measurements
// are checked.
struct Case {
  const char* name;
  std::vector<Step> steps;
  Id general;
  Id noFpu;
  std::uint32_t bestGeneral;
  std::uint32_t bestNoFpu;
};

// The rows follow one rule. If the general best time is 0, the routine in the general slot is
// timed and its time becomes both best times. The candidate then enters a slot only if its time is
// strictly below that slot's best, and the no-FPU slot only if it does not use the FPU. For
// example, an FPU candidate at 50 against a default at 100 leaves the best times 50 and 100. A
// no-FPU candidate at 70 then fails 70 < 50 but passes 70 < 100, so it enters only the no-FPU
// slot.
const Case kCases[] = {
    {"first registration times the slot, then a faster no-FPU candidate enters "
     "both",
     {{kNone, kA, false, {100, 60}, {kDefault, kA}}},
     kA,
     kA,
     60,
     60},
    {"an equal time changes nothing",
     {{kNone, kA, false, {100, 100}, {kDefault, kA}}},
     kDefault,
     kDefault,
     100,
     100},
    {"a slower candidate stays out",
     {{kNone, kA, false, {100, 101}, {kDefault, kA}}},
     kDefault,
     kDefault,
     100,
     100},
    {"an FPU candidate never enters the no-FPU slot",
     {{kNone, kA, true, {100, 1}, {kDefault, kA}}},
     kA,
     kDefault,
     1,
     100},
    {"later registrations measure only the candidate",
     {{kNone, kA, true, {100, 80}, {kDefault, kA}},
      {kNone, kB, true, {70}, {kB}}},
     kB,
     kDefault,
     70,
     100},
    {"a no-FPU candidate between the two best times enters only the no-FPU "
     "slot",
     {{kNone, kA, true, {100, 50}, {kDefault, kA}},
      {kNone, kB, false, {70}, {kB}}},
     kA,
     kB,
     50,
     70},
    {"a no-FPU candidate faster than both enters both",
     {{kNone, kA, true, {100, 50}, {kDefault, kA}},
      {kNone, kB, false, {49}, {kB}}},
     kB,
     kB,
     49,
     49},
    {"a failed candidate measurement installs nothing",
     {{kNone, kA, false, {100, F}, {kDefault, kA}}},
     kDefault,
     kDefault,
     100,
     100},
    {"a failed first measurement lets any measured candidate in",
     {{kNone, kA, false, {F, 5000000}, {kDefault, kA}}},
     kA,
     kA,
     5000000,
     5000000},
    {"after a failed first measurement an FPU candidate enters the general "
     "slot only",
     {{kNone, kA, true, {F, 5000000}, {kDefault, kA}}},
     kA,
     kDefault,
     5000000,
     F},
    {"two failed measurements change no slot",
     {{kNone, kA, false, {F, F}, {kDefault, kA}}},
     kDefault,
     kDefault,
     F,
     F},
    {"a best time of 0 admits nothing and the next registration measures again",
     {{kNone, kA, false, {0, 10}, {kDefault, kA}},
      {kNone, kB, false, {40, 30}, {kDefault, kB}}},
     kB,
     kB,
     30,
     30},
    {"a candidate measured as 0 is measured again as the slot's routine",
     {{kNone, kA, false, {100, 0}, {kDefault, kA}},
      {kNone, kB, false, {50, 20}, {kA, kB}}},
     kB,
     kB,
     20,
     20},
    {"the first measurement times a routine stored directly",
     {{kC, kA, false, {100, 60}, {kC, kA}}},
     kA,
     kA,
     60,
     60},
    {"a direct store keeps the best times",
     {{kNone, kA, false, {100, 60}, {kDefault, kA}},
      {kC, kB, false, {70}, {kB}}},
     kC,
     kA,
     60,
     60},
    {"an equal time keeps a routine stored directly",
     {{kNone, kA, false, {100, 60}, {kDefault, kA}},
      {kC, kB, false, {60}, {kB}}},
     kC,
     kA,
     60,
     60},
};

// The names of measured routines, kNone for one not in the table.
template <typename Operation>
std::vector<Id> Names(
    const std::vector<typename Operation::Routine>& routines) {
  // Turning pointers into ids lets one table of expectations serve both operations, whose routine
  // types differ, and keeps the order of the measurements.
  std::vector<Id> ids;
  for (typename Operation::Routine routine : routines) {
    Id found = kNone;
    for (Id id : {kDefault, kA, kB, kC}) {
      if (Operation::Of(id) == routine) found = id;
    }
    ids.push_back(found);
  }
  return ids;
}

template <typename Operation>
class RegistrationTest : public MemorySlotsFixture {};

using Operations = testing::Types<CopyOperation, MaskAndCompareOperation>;

TYPED_TEST_SUITE(RegistrationTest, Operations, OperationNames);

TYPED_TEST(RegistrationTest, DecisionTable) {
  using Operation = TypeParam;
  using Routine = typename Operation::Routine;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // The fixture resets once per test, not once per row, so each row needs its own reset to start
    // from default slots and best times of 0.
    memory_internal::ResetForTesting();
    for (const Step& step : c.steps) {
      if (step.storeFirst != kNone) {
        // Writes the slot without going through the registration, so the best times stay as they
        // are. That is why a candidate at 70 is still turned away by an earlier best of 60,
        // although the routine now in the slot was not timed.
        Operation::General() = Operation::Of(step.storeFirst);
      }
      Script<Routine>::Reset(step.times);
      Operation::Register(Operation::Of(step.candidate), step.usesFpu);
      // Checks both which routines were timed and in which order: the slot's routine, where it is
      // timed at all, comes before the candidate.
      EXPECT_EQ(Names<Operation>(Script<Routine>::measured), step.measured);
      // Every scripted time must have been used. A registration that measures too rarely leaves
      // next short of the size.
      EXPECT_EQ(Script<Routine>::next, step.times.size());
    }
    // Only the state after the last step is compared, so a row with two steps proves the first one
    // through its effect on the second.
    EXPECT_EQ(Operation::General(), Operation::Of(c.general));
    EXPECT_EQ(Operation::NoFpu(), Operation::Of(c.noFpu));
    EXPECT_EQ(Operation::BestGeneral(), c.bestGeneral);
    EXPECT_EQ(Operation::BestNoFpu(), c.bestNoFpu);
  }
}

using OperationsTest = MemorySlotsFixture;

// Registers a copy routine and checks that the mask-and-compare state is unchanged, then does the
// reverse. Distinct times on each side make a mix-up visible.
TEST_F(OperationsTest, CopyAndMaskAndCompareShareNothing) {
  Script<CopyRoutine>::Reset({100, 60});
  CopyOperation::Register(CopyOperation::Of(kA), false);
  EXPECT_EQ(Memory::MaskAndCompare, &memory_internal::DefaultMaskAndCompare);
  EXPECT_EQ(Memory::MaskAndCompareNoFpu,
            &memory_internal::DefaultMaskAndCompare);
  EXPECT_EQ(memory_internal::BestMaskAndCompareTime, 0u);
  EXPECT_EQ(memory_internal::BestMaskAndCompareNoFpuTime, 0u);

  // Its own best time is still 0: the first mask-and-compare registration
  // measures the routine in its general slot first.
  Script<MaskAndCompareRoutine>::Reset({30, 40});
  MaskAndCompareOperation::Register(MaskAndCompareOperation::Of(kB), false);
  EXPECT_EQ(
      Names<MaskAndCompareOperation>(Script<MaskAndCompareRoutine>::measured),
      (std::vector<Id>{kDefault, kB}));
  // The default's time, since the candidate's 40 is not below 30 and stays out.
  EXPECT_EQ(memory_internal::BestMaskAndCompareTime, 30u);
  EXPECT_EQ(Memory::Copy, CopyOperation::Of(kA));
  EXPECT_EQ(memory_internal::BestCopyTime, 60u);
  EXPECT_EQ(memory_internal::BestCopyNoFpuTime, 60u);
}

// The load-time registration with a scripted processor and scripted times.
using StartUpRegistrationTest = MemorySlotsFixture;

// Best times of 0 show that no mask-and-compare measurement was stored, which the slots alone
// would not tell, because a rejected candidate leaves them at the default as well.
void ExpectMaskAndCompareUntouched() {
  EXPECT_EQ(Memory::MaskAndCompare, &memory_internal::DefaultMaskAndCompare);
  EXPECT_EQ(Memory::MaskAndCompareNoFpu,
            &memory_internal::DefaultMaskAndCompare);
  EXPECT_EQ(memory_internal::BestMaskAndCompareTime, 0u);
  EXPECT_EQ(memory_internal::BestMaskAndCompareNoFpuTime, 0u);
}

TEST_F(StartUpRegistrationTest, WhereNoRowRunsNothingIsMeasured) {
  // With an empty script a single measurement already reports a failure, in addition to the check
  // on the recorded list below.
  Script<CopyRoutine>::Reset({});
  memory_internal::RegisterAtStartUp(&NoRowRuns, &Script<CopyRoutine>::Measure);
  EXPECT_TRUE(Script<CopyRoutine>::measured.empty());
  EXPECT_EQ(Memory::Copy, &memory_internal::DefaultCopy);
  EXPECT_EQ(Memory::CopyNoFpu, &memory_internal::DefaultCopy);
  EXPECT_EQ(memory_internal::BestCopyTime, 0u);
  EXPECT_EQ(memory_internal::BestCopyNoFpuTime, 0u);
  ExpectMaskAndCompareUntouched();
}

// Where no row offered at load runs, the registration leaves the slots and
// best times exactly as it finds them, also when they are no longer the
// defaults (a caller's stores, an earlier registration). Where the table
// offers nothing at load (no streaming copy is built), the processor's answer
// makes no difference.
TEST_F(StartUpRegistrationTest, WhereNoRowRunsEverySlotStaysAsItWas) {
  std::vector<memory_internal::CopyRowCheck> answers = {&NoRowRuns};
  if (OfferedAtLoad(false).empty()) answers.push_back(&EveryRowRuns);
  for (const memory_internal::CopyRowCheck answer : answers) {
    SCOPED_TRACE(testing::Message()
                 << "every row runs: " << (answer == &EveryRowRuns));
    StoreFakesEverywhere();
    Script<CopyRoutine>::Reset({});
    memory_internal::RegisterAtStartUp(answer, &Script<CopyRoutine>::Measure);
    EXPECT_TRUE(Script<CopyRoutine>::measured.empty());
    ExpectFakesEverywhere();
  }
}

// The streaming copy (the one row offered at load) enters only the general
// slot, and only when strictly faster than the default copy.
TEST_F(StartUpRegistrationTest, TheRowOfferedAtLoadEntersOnlyTheGeneralSlot) {
  // Not limited to the rows this processor runs: EveryRowRuns accepts them anyway, and the
  // scripted measurement does not call the routine, so the test also works where the processor
  // could not run it.
  const std::vector<CopyRoutine> offered = OfferedAtLoad(false);
  if (offered.empty()) {
    // Nothing is offered, so not even the default copy may be timed, and its best time stays 0.
    Script<CopyRoutine>::Reset({});
    memory_internal::RegisterAtStartUp(&EveryRowRuns,
                                       &Script<CopyRoutine>::Measure);
    EXPECT_TRUE(Script<CopyRoutine>::measured.empty());
    EXPECT_EQ(Memory::Copy, &memory_internal::DefaultCopy);
    EXPECT_EQ(memory_internal::BestCopyTime, 0u);
    return;
  }
  ASSERT_EQ(offered.size(), 1u) << "the cases below script one candidate";
  const CopyRoutine streaming = offered.front();
  struct StartUpCase {
    std::uint32_t defaultTime;
    std::uint32_t streamingTime;
    bool streamingInstalled;
  };
  // The first three rows cover a faster, an equal and a slower candidate. In the fourth the
  // default could not be measured, so its best time is F and 70 is below it. In the last the
  // candidate failed, and F is not below 100.
  const StartUpCase cases[] = {{100, 50, true},
                               {100, 100, false},
                               {50, 100, false},
                               {F, 70, true},
                               {100, F, false}};
  for (const StartUpCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "default " << c.defaultTime
                                    << ", streaming " << c.streamingTime);
    // Brings the best time back to 0, without which the default copy would not be timed first and
    // the two scripted times would go to the wrong routines.
    memory_internal::ResetForTesting();
    Script<CopyRoutine>::Reset({c.defaultTime, c.streamingTime});
    memory_internal::RegisterAtStartUp(&EveryRowRuns,
                                       &Script<CopyRoutine>::Measure);
    // The default copy is timed first because it is the routine in the general slot, and the
    // offered one follows as the candidate.
    EXPECT_EQ(
        Script<CopyRoutine>::measured,
        (std::vector<CopyRoutine>{&memory_internal::DefaultCopy, streaming}));
    EXPECT_EQ(Memory::Copy,
              c.streamingInstalled ? streaming : &memory_internal::DefaultCopy);
    // The best time moves together with the slot: 50 in the first case, where the candidate
    // enters, and 100 in the last, where its failed measurement leaves the default's time in
    // place.
    EXPECT_EQ(memory_internal::BestCopyTime,
              c.streamingInstalled ? c.streamingTime : c.defaultTime);
    EXPECT_EQ(Memory::CopyNoFpu, &memory_internal::DefaultCopy);
    // Keeps the default's time even when the streaming copy is installed. In the first case the
    // general best time is 50 and this one 100; in the fourth it stays at F, as the default could
    // not be measured.
    EXPECT_EQ(memory_internal::BestCopyNoFpuTime, c.defaultTime);
    ExpectMaskAndCompareUntouched();
  }
}

}  // namespace
}  // namespace KelvoBaseLib
