// SPDX-License-Identifier: Apache-2.0
// Where the measurements put their calls, and that they keep the shortest
// pass. This binary replaces the nothrow operator new to see the storage the
// measurements obtain, in order.

#include <gtest/gtest.h>

#include <cstdint>
#include <new>

#include "memory/MemoryInternal.h"
#include "platform/Platform.h"

namespace {

// The nothrow allocations made while armed, in order.
constexpr int kLogCapacity = 64;
struct AllocationLog {
  bool armed = false;
  int count = 0;
  void* blocks[kLogCapacity] = {};
  std::size_t sizes[kLogCapacity] = {};
};
AllocationLog gLog;

}  // namespace

// What the default nothrow operator new does, plus the log. Blocks go back
// through the default operator delete.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  void* block = nullptr;
  try {
    block = ::operator new(size);
  } catch (...) {
    return nullptr;
  }
  if (gLog.armed && gLog.count < kLogCapacity) {
    gLog.blocks[gLog.count] = block;
    gLog.sizes[gLog.count] = size;
    ++gLog.count;
  }
  return block;
}

namespace KelvoBaseLib {
namespace {

using memory_internal::MeasureCopy;
using memory_internal::MeasureMaskAndCompare;

// Arms the log for a scope.
class LoggedAllocations {
 public:
  LoggedAllocations() {
    gLog = AllocationLog();
    gLog.armed = true;
  }
  ~LoggedAllocations() { gLog.armed = false; }
  LoggedAllocations(const LoggedAllocations&) = delete;
  LoggedAllocations& operator=(const LoggedAllocations&) = delete;
};

// The arguments of every call of a recording routine.
constexpr int kMaxCalls = 8;
struct Call {
  const void* arguments[3];
  std::uint32_t count;
};
struct CallLog {
  int count = 0;
  Call calls[kMaxCalls] = {};
  int markersZero = -1;  // copy: the buffer's marker bytes at the first call
};
CallLog gCalls;

void Record(const void* a, const void* b, const void* c, std::uint32_t count) {
  if (gCalls.count < kMaxCalls) {
    gCalls.calls[gCalls.count] = Call{{a, b, c}, count};
  }
  ++gCalls.count;
}

void* RecordingCopy(void* destination, const void* source,
                    std::uint32_t count) {
  if (gCalls.count == 0 && gLog.count == 1) {
    // Nothing has been copied yet: every 2048th byte must be the marker 0.
    const unsigned char* buffer =
        static_cast<const unsigned char*>(gLog.blocks[0]);
    int zero = 0;
    for (std::uint32_t at = 0; at < 54780; at += 2048) zero += buffer[at] == 0;
    gCalls.markersZero = zero;
  }
  Record(destination, source, nullptr, count);
  return destination;
}

bool RecordingMaskAndCompare(const void* first, const void* second,
                             const void* third, std::uint32_t count) {
  Record(first, second, third, count);
  return true;
}

// One measurement with fresh call and allocation logs.
template <typename Routine>
std::uint32_t MeasureLogged(std::uint32_t (*measure)(Routine),
                            Routine routine) {
  gCalls = CallLog();
  LoggedAllocations log;
  return measure(routine);
}

TEST(MeasureTest, CopyCallsWalkDownBothHalvesOfOneBuffer) {
  const std::uint32_t time = MeasureLogged(&MeasureCopy, &RecordingCopy);
  EXPECT_NE(time, memory_internal::kMeasurementFailed);
  ASSERT_EQ(gLog.count, 1);
  EXPECT_EQ(gLog.sizes[0], 54780u);
  EXPECT_EQ(gCalls.markersZero, 27);

  const unsigned char* const buffer =
      static_cast<const unsigned char*>(gLog.blocks[0]);
  const std::uint32_t expected[3][2] = {
      {19262, 46652}, {10132, 37522}, {1002, 28392}};
  ASSERT_EQ(gCalls.count, 3);
  for (int pass = 0; pass < 3; ++pass) {
    SCOPED_TRACE(testing::Message() << "pass " << pass);
    EXPECT_EQ(gCalls.calls[pass].arguments[0], buffer + expected[pass][0]);
    EXPECT_EQ(gCalls.calls[pass].arguments[1], buffer + expected[pass][1]);
    EXPECT_EQ(gCalls.calls[pass].count, 8128u);
  }
}

TEST(MeasureTest, MaskAndCompareCallsUseEveryBlockOnceInTableOrder) {
  const std::uint32_t time =
      MeasureLogged(&MeasureMaskAndCompare, &RecordingMaskAndCompare);
  EXPECT_NE(time, memory_internal::kMeasurementFailed);
  ASSERT_EQ(gLog.count, 18);
  for (int i = 0; i < 18; ++i) EXPECT_EQ(gLog.sizes[i], 48u);

  // The first block obtained is table entry 17, the last entry 0; the calls
  // take the entries 0, 1, 2, then 3, 4, 5 and so on.
  ASSERT_EQ(gCalls.count, 6);
  for (int call = 0; call < 6; ++call) {
    for (int argument = 0; argument < 3; ++argument) {
      const int entry = 3 * call + argument;
      EXPECT_EQ(gCalls.calls[call].arguments[argument], gLog.blocks[17 - entry])
          << "call " << call << " argument " << argument;
    }
    EXPECT_EQ(gCalls.calls[call].count, 48u);
  }
}

// Routines that take a scripted number of ticks per call, on a scripted
// clock: nothing depends on how busy the machine is.
struct Spin {
  std::uint64_t ticks[6];
  int next;
};
Spin gSpin;
std::uint64_t gClock = 0;

std::uint64_t ScriptedClock() { return gClock; }

void SpinOnce() { gClock += gSpin.ticks[gSpin.next++ % 6]; }

// Puts the scripted clock in for one test.
class ScriptedMeasurementClock {
 public:
  ScriptedMeasurementClock() : saved_(memory_internal::MeasurementTicks) {
    gClock = 0xFFFFF000u;  // close to a 32-bit wrap: differences still work
    memory_internal::MeasurementTicks = ScriptedClock;
  }
  ~ScriptedMeasurementClock() { memory_internal::MeasurementTicks = saved_; }

 private:
  memory_internal::TickSource saved_;
};

void* SpinningCopy(void* destination, const void*, std::uint32_t) {
  SpinOnce();
  return destination;
}

bool SpinningMaskAndCompare(const void*, const void*, const void*,
                            std::uint32_t) {
  SpinOnce();
  return true;
}

// Passes of 12, 1 and 6 million ticks: the result is the shortest pass, not
// the mean (6.3 million) or the total.
constexpr std::uint32_t kShortPass = 1000000;
constexpr std::uint32_t kMiddlePass = 6000000;

TEST(MeasureTest, CopyKeepsTheShortestPass) {
  ScriptedMeasurementClock clock;
  gSpin = Spin{{12000000, kShortPass, kMiddlePass, 0, 0, 0}, 0};
  const std::uint32_t time = MeasureCopy(&SpinningCopy);
  EXPECT_EQ(gSpin.next, 3);
  EXPECT_EQ(time, kShortPass);
}

TEST(MeasureTest, MaskAndCompareKeepsTheShortestPass) {
  ScriptedMeasurementClock clock;
  // Two calls per pass.
  gSpin = Spin{{6000000, 6000000, kShortPass / 2, kShortPass / 2,
                kMiddlePass / 2, kMiddlePass / 2},
               0};
  const std::uint32_t time = MeasureMaskAndCompare(&SpinningMaskAndCompare);
  EXPECT_EQ(gSpin.next, 6);
  EXPECT_EQ(time, kShortPass);
}

}  // namespace
}  // namespace KelvoBaseLib
