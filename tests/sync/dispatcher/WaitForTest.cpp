// SPDX-License-Identifier: Apache-2.0
// Waits for std::chrono durations: the milliseconds each duration becomes,
// and what WaitFor then does with them.

#include <KelvoBaseLib/DispatcherObject.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <limits>
#include <ratio>

namespace KelvoBaseLib {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using sync_internal::TimeoutMs;

// Checks WaitFor in two stages. A table of durations is converted by TimeoutMs and each result is
// compared with the expected milliseconds, without any waiting. The tests below then call WaitFor
// on real events and semaphores, to see that negative durations return at once, that huge ones
// accept a signal already there, and that a timeout does not come early.
constexpr std::uint32_t kForever = 0xFFFFFFFFu;

// One row of the table. The durations have different types, which one field could not hold, so a
// row keeps the converted number, and the conversion is over before the test body compares it.
struct MsCase {
  const char* name;
  std::uint32_t ms;  // what TimeoutMs gave
  std::uint32_t expected;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case's name where it
// would otherwise dump the bytes of the struct.
void PrintTo(const MsCase& c, std::ostream* os) { *os << c.name; }

// The period defaults to whole seconds, so Duration<double>(0.001) is one millisecond. With
// Thirds, a count of 1 is 333.33 ms, which rounds up to 334.
template <class Rep, class Period = std::ratio<1>>
using Duration = std::chrono::duration<Rep, Period>;
using Thirds = std::ratio<1, 3>;

// Rounded up, never down: a wait is never shorter than its duration. At and
// beyond 0xFFFFFFFF ms (which Wait_ms reads as no limit) the wait has no
// limit, however large the count and its type; negative durations and NaN
// test the object.
const MsCase kMsCases[] = {
    {"zero", TimeoutMs(0ms), 0},
    {"one nanosecond", TimeoutMs(1ns), 1},
    {"999 microseconds", TimeoutMs(999us), 1},
    {"1000 microseconds", TimeoutMs(1000us), 1},
    {"1001 microseconds", TimeoutMs(1001us), 2},
    {"one second", TimeoutMs(1s), 1000},
    {"a third of a second", TimeoutMs(Duration<int, Thirds>(1)), 334},
    {"three thirds", TimeoutMs(Duration<long long, Thirds>(3)), 1000},
    {"one picosecond", TimeoutMs(Duration<unsigned long long, std::pico>(1)),
     1},
    {"200 ms in a byte", TimeoutMs(Duration<unsigned char, std::milli>(200)),
     200},
    {"127 kiloseconds in a byte",
     TimeoutMs(Duration<signed char, std::kilo>(127)), 127000000},
    {"the last finite wait", TimeoutMs(4294967294ms), 4294967294u},
    {"the last finite wait in us", TimeoutMs(4294967294000us), 4294967294u},
    {"a nanosecond more", TimeoutMs(4294967294ms + 1ns), kForever},
    {"0xFFFFFFFF ms", TimeoutMs(4294967295ms), kForever},
    {"minutes below the limit", TimeoutMs(std::chrono::minutes(71582)),
     4294920000u},
    {"minutes beyond it", TimeoutMs(std::chrono::minutes(71583)), kForever},
    {"the longest nanoseconds", TimeoutMs(std::chrono::nanoseconds::max()),
     kForever},
    {"the longest hours", TimeoutMs(std::chrono::hours::max()), kForever},
    // 2^57 hours are 2^64 * 28125 ms: 0 once multiplied in 64 bits.
    {"hours whose milliseconds wrap to 0",
     TimeoutMs(Duration<long long, std::ratio<3600>>(1LL << 57)), kForever},
    {"minutes whose milliseconds wrap to 0",
     TimeoutMs(Duration<long long, std::ratio<60>>(1LL << 59)), kForever},
    {"the longest unsigned milliseconds",
     TimeoutMs(Duration<unsigned long long, std::milli>(
         std::numeric_limits<unsigned long long>::max())),
     kForever},
    {"minus one nanosecond", TimeoutMs(-1ns), 0},
    {"minus five seconds", TimeoutMs(-5s), 0},
    {"the most negative hours", TimeoutMs(std::chrono::hours::min()), 0},
    {"1.5 ms", TimeoutMs(Duration<double, std::milli>(1.5)), 2},
    {"0.001 s", TimeoutMs(Duration<double>(0.001)), 1},
    {"one nanosecond in seconds", TimeoutMs(Duration<double>(1e-9)), 1},
    {"2.5 ms in float", TimeoutMs(Duration<float, std::milli>(2.5f)), 3},
    {"a finite double wait",
     TimeoutMs(Duration<double, std::milli>(4294967294.0)), 4294967294u},
    {"half a millisecond more",
     TimeoutMs(Duration<double, std::milli>(4294967294.5)), kForever},
    {"1e300 s", TimeoutMs(Duration<double>(1e300)), kForever},
    {"1e30 s in float", TimeoutMs(Duration<float>(1e30f)), kForever},
    {"infinity",
     TimeoutMs(Duration<double>(std::numeric_limits<double>::infinity())),
     kForever},
    {"minus 0.5 ms", TimeoutMs(Duration<double, std::milli>(-0.5)), 0},
    {"minus infinity",
     TimeoutMs(Duration<double>(-std::numeric_limits<double>::infinity())), 0},
    {"NaN",
     TimeoutMs(Duration<double>(std::numeric_limits<double>::quiet_NaN())), 0},
};

class WaitForMilliseconds : public ::testing::TestWithParam<MsCase> {};

TEST_P(WaitForMilliseconds, AreTheDurationRoundedUp) {
  EXPECT_EQ(GetParam().ms, GetParam().expected);
}

// GoogleTest wants test names that are unique and made of letters, digits and underscores, so the
// lambda rewrites each case name: "1.5 ms" becomes "1_5_ms". Two names that differ only in
// punctuation would collide.
INSTANTIATE_TEST_SUITE_P(Durations, WaitForMilliseconds,
                         ::testing::ValuesIn(kMsCases),
                         [](const ::testing::TestParamInfo<MsCase>& info) {
                           std::string name;
                           for (const char* p = info.param.name; *p; ++p) {
                             const char c = *p;
                             // Plain ASCII ranges keep the result independent of the locale.
                             const bool alnum = (c >= 'a' && c <= 'z') ||
                                                (c >= 'A' && c <= 'Z') ||
                                                (c >= '0' && c <= '9');
                             name += alnum ? c : '_';
                           }
                           return name;
                         });

// The automatic-reset event shows both outcomes of a test without waiting: TIMEOUT while unset,
// then OK once set. The OK consumes the signal, so the order of the calls matters and the final
// zero wait times out again.
TEST(WaitForTest, ANegativeDurationTestsTheObject) {
  Event event(/*manualReset=*/false);
  EXPECT_EQ(event.WaitFor(-1h).GetCode(), Result::TIMEOUT);
  ASSERT_TRUE(event.Set().IsOK());
  EXPECT_EQ(event.WaitFor(-1ms).GetCode(), Result::OK);  // took the signal
  EXPECT_EQ(event.WaitFor(0s).GetCode(), Result::TIMEOUT);

  // The count starts at 1, so the first negative wait takes the only unit and the second finds
  // none. The first duration is floating point, the second an integer.
  Semaphore semaphore(1, 1);
  EXPECT_EQ(semaphore.WaitFor(Duration<double>(-0.5)).GetCode(), Result::OK);
  EXPECT_EQ(semaphore.WaitFor(-1ns).GetCode(), Result::TIMEOUT);
}

// Both durations convert to the unlimited timeout. Each object is signalled before its wait
// because no other thread would do it later, and the test would hang.
TEST(WaitForTest, ASignalledObjectEndsAWaitWithoutLimit) {
  Semaphore semaphore(1, 1);
  EXPECT_EQ(semaphore.WaitFor(std::chrono::hours::max()).GetCode(), Result::OK);
  Event event(/*manualReset=*/true);
  ASSERT_TRUE(event.Set().IsOK());
  EXPECT_EQ(event.WaitFor(Duration<double>(1e300)).GetCode(), Result::OK);
}

// A wait that runs out lasts at least its duration, also when the duration
// is not a whole number of milliseconds.
TEST(WaitForTest, RunsOutNoEarlierThanItsDuration) {
  // Nothing sets this event, so both waits in the loop can only end by running out.
  Event event(/*manualReset=*/true);
  // 1500us is rounded up to a 2 ms wait and 20ms + 1ns to 21 ms; rounding down would give 1 and
  // 20, and the wait could end too early.
  for (const Clock::duration duration :
       {Clock::duration(1500us), Clock::duration(20ms + 1ns)}) {
    // Read before the wait starts, so the measured time covers all of it.
    const auto start = Clock::now();
    EXPECT_EQ(event.WaitFor(duration).GetCode(), Result::TIMEOUT);
    const auto elapsed = Clock::now() - start;
    EXPECT_GE(elapsed, duration);
    // Loose enough to allow for scheduling delays on a busy machine, while a wait that is far too
    // long still fails.
    EXPECT_LT(elapsed, 30s);
  }
}

}  // namespace
}  // namespace KelvoBaseLib
