// SPDX-License-Identifier: Apache-2.0
// DispatcherObject::WaitForAny_ms: which object a wait for any takes, that
// it takes that one only, bad input, timeouts, and signals from other
// threads while it is blocked.

#include <KelvoBaseLib/DispatcherObject.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "WaitSupport.h"

namespace KelvoBaseLib {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

enum class Kind { kAuto, kManual, kSemaphore };

// One object of a case: its kind and how many signals it holds at the
// start (a semaphore's count; 0 or 1 for an event).
struct Start {
  Kind kind;
  int signals;
};

struct AnyCase {
  const char* name;
  std::vector<Start> objects;
  std::vector<int> list;  // the waited-on list, as indices into `objects`
  Result::Code expected;
  std::uint32_t index;         // with OK
  std::vector<int> remaining;  // signals each object holds afterwards
};

void PrintTo(const AnyCase& c, std::ostream* os) { *os << c.name; }

// The objects of a case, made and signalled as it says.
struct Pool {
  explicit Pool(const std::vector<Start>& starts) {
    for (const Start& start : starts) {
      switch (start.kind) {
        case Kind::kAuto:
        case Kind::kManual: {
          Event* event = new Event(start.kind == Kind::kManual);
          if (start.signals > 0) {
            EXPECT_TRUE(event->Set().IsOK());
          }
          objects.emplace_back(event);
          break;
        }
        case Kind::kSemaphore:
          objects.emplace_back(new Semaphore(start.signals, 8));
          break;
      }
    }
  }
  // Signals left: successful tests without waiting, up to 2 for a manual
  // event (it stays set), which drains the object.
  int Drain(std::size_t i) {
    int taken = 0;
    while (taken < 9 && objects[i]->Wait_ms(0).IsOK()) ++taken;
    return taken;
  }
  std::vector<std::unique_ptr<DispatcherObject>> objects;
};

int Remaining(const Start& start, int drained) {
  // A manual event that is set gives every test OK; report it as 1.
  return start.kind == Kind::kManual ? (drained > 0 ? 1 : 0) : drained;
}

// 63 times object 0, then object 1: the most a wait for any takes.
std::vector<int> SixtyFourEntries() {
  std::vector<int> list(63, 0);
  list.push_back(1);
  return list;
}

class WaitForAnySequence : public ::testing::TestWithParam<AnyCase> {};

TEST_P(WaitForAnySequence, TakesTheLowestSignalledAndOnlyThat) {
  const AnyCase& c = GetParam();
  Pool pool(c.objects);
  std::vector<DispatcherObject*> list;
  for (int i : c.list) list.push_back(pool.objects[i].get());
  std::uint32_t signalled = 0xDEAD;
  const Result result = DispatcherObject::WaitForAny_ms(
      list.data(), static_cast<std::uint32_t>(list.size()), 0, &signalled);
  EXPECT_EQ(result.GetCode(), static_cast<unsigned long>(c.expected));
  EXPECT_EQ(result.GetDescription(), nullptr);
  EXPECT_EQ(signalled, c.expected == Result::OK ? c.index : 0xDEAD);
  for (std::size_t i = 0; i < c.objects.size(); ++i) {
    EXPECT_EQ(Remaining(c.objects[i], pool.Drain(i)), c.remaining[i])
        << "object " << i;
  }
}

constexpr Kind kAuto = Kind::kAuto;
constexpr Kind kManual = Kind::kManual;
constexpr Kind kSemaphore = Kind::kSemaphore;
constexpr Result::Code OK = Result::OK;
constexpr Result::Code TIMEOUT = Result::TIMEOUT;

INSTANTIATE_TEST_SUITE_P(
    Cases, WaitForAnySequence,
    ::testing::Values(
        AnyCase{"NoneSignalled",
                {{kAuto, 0}, {kManual, 0}, {kSemaphore, 0}},
                {0, 1, 2},
                TIMEOUT,
                0,
                {0, 0, 0}},
        AnyCase{"OneAutoEvent", {{kAuto, 1}}, {0}, OK, 0, {0}},
        AnyCase{"LowestOfSeveralAutoEvents",
                {{kAuto, 0}, {kAuto, 1}, {kAuto, 1}},
                {0, 1, 2},
                OK,
                1,
                {0, 0, 1}},
        AnyCase{"OneCountOfASemaphore",
                {{kAuto, 0}, {kSemaphore, 3}},
                {0, 1},
                OK,
                1,
                {0, 2}},
        AnyCase{"ManualEventStaysSet",
                {{kManual, 1}, {kSemaphore, 1}},
                {0, 1},
                OK,
                0,
                {1, 1}},
        AnyCase{"SemaphoreBeforeAnEvent",
                {{kSemaphore, 1}, {kAuto, 1}},
                {0, 1},
                OK,
                0,
                {0, 1}},
        AnyCase{"SameObjectTwiceReportsTheLowerIndexAndTakesOnce",
                {{kAuto, 0}, {kSemaphore, 2}},
                {0, 1, 1},
                OK,
                1,
                {0, 1}},
        AnyCase{"SameAutoEventTwice", {{kAuto, 1}}, {0, 0}, OK, 0, {0}},
        AnyCase{"SixtyFourObjectsTheLastSignalled",
                {{kAuto, 0}, {kSemaphore, 1}},
                SixtyFourEntries(),
                OK,
                63,
                {0, 0}}),
    kelvo_test::CaseName<AnyCase>);

// Bad input: a clear result naming the argument at fault, nothing taken,
// `*signalled` unchanged.
TEST(WaitForAnyTest, BadInputIsRefusedAndTakesNothing) {
  Event set(false);
  ASSERT_TRUE(set.Set().IsOK());
  Semaphore failed(2, 1);  // never created
  std::vector<DispatcherObject*> many(65, &set);
  DispatcherObject* const withNull[] = {&set, nullptr};
  DispatcherObject* const withFailed[] = {&set, &failed};
  DispatcherObject* const one[] = {&set};
  struct Case {
    const char* name;
    DispatcherObject* const* objects;
    std::uint32_t count;
    bool nullSignalled;
    const char* description;
  };
  const Case cases[] = {
      {"null array", nullptr, 1, false, "WaitForAny_ms: objects is null"},
      {"null signalled", one, 1, true, "WaitForAny_ms: signalled is null"},
      {"count 0", one, 0, false, "WaitForAny_ms: count is 0, not 1 to 64"},
      {"count 65", many.data(), 65, false,
       "WaitForAny_ms: count is 65, not 1 to 64"},
      {"null entry", withNull, 2, false, "WaitForAny_ms: objects[1] is null"},
      {"object not created", withFailed, 2, false,
       "WaitForAny_ms: objects[1] was not created"},
  };
  for (const Case& c : cases) {
    for (std::uint32_t timeout : {0u, 50u, 0xFFFFFFFFu}) {
      std::uint32_t signalled = 77;
      const auto start = Clock::now();
      const Result result = DispatcherObject::WaitForAny_ms(
          c.objects, c.count, timeout, c.nullSignalled ? nullptr : &signalled);
      EXPECT_EQ(result.GetCode(), Result::INVALID_ARGUMENT)
          << c.name << ", timeout " << timeout;
      ASSERT_NE(result.GetDescription(), nullptr) << c.name;
      EXPECT_STREQ(result.GetDescription(), c.description) << c.name;
      EXPECT_EQ(signalled, 77u) << c.name;
      EXPECT_LT(Clock::now() - start, 10s) << c.name << " waited";
    }
  }
  EXPECT_TRUE(set.Wait_ms(0).IsOK()) << "a refused wait took the signal";
  EXPECT_FALSE(set.Wait_ms(0).IsOK());
}

// The three kinds, unsignalled, and the call that signals each once.
struct AnyKind {
  const char* name;
  std::unique_ptr<DispatcherObject> (*make)();
  bool (*signal)(DispatcherObject&);
};

const AnyKind kKinds[] = {
    {"AutoResetEvent",
     [] { return std::unique_ptr<DispatcherObject>(new Event(false)); },
     [](DispatcherObject& o) { return static_cast<Event&>(o).Set().IsOK(); }},
    {"ManualResetEvent",
     [] { return std::unique_ptr<DispatcherObject>(new Event(true)); },
     [](DispatcherObject& o) { return static_cast<Event&>(o).Set().IsOK(); }},
    {"Semaphore",
     [] { return std::unique_ptr<DispatcherObject>(new Semaphore(0, 1)); },
     [](DispatcherObject& o) { return !static_cast<Semaphore&>(o).Release(); }},
};

void PrintTo(const AnyKind* kind, std::ostream* os) { *os << kind->name; }

std::string KindName(const ::testing::TestParamInfo<const AnyKind*>& info) {
  return info.param->name;
}

class WaitForAnyKind : public ::testing::TestWithParam<const AnyKind*> {};

// A wait that runs out returns TIMEOUT no earlier than its timeout, not much
// later either (the bound is generous: a wait that ends a whole timeout
// late fails it), and takes nothing.
TEST_P(WaitForAnyKind, RunsOutOnTimeAndTakesNothing) {
  std::vector<std::unique_ptr<DispatcherObject>> objects;
  std::vector<DispatcherObject*> list;
  for (int i = 0; i < 3; ++i) {
    objects.push_back(GetParam()->make());
    list.push_back(objects.back().get());
  }
  Clock::duration best = Clock::duration::max();
  for (int attempt = 0; attempt < 3; ++attempt) {
    std::uint32_t signalled = 0;
    const auto start = Clock::now();
    EXPECT_EQ(DispatcherObject::WaitForAny_ms(list.data(), 3, 200, &signalled)
                  .GetCode(),
              Result::TIMEOUT);
    const auto elapsed = Clock::now() - start;
    EXPECT_GE(elapsed, 200ms);
    if (elapsed < best) best = elapsed;
  }
  EXPECT_LT(best, 350ms) << "every wait ended far after its timeout";
  // Signals made now are all still there: the timed-out waits left nothing
  // behind in the queues that could take them.
  for (DispatcherObject* object : list) {
    ASSERT_TRUE(GetParam()->signal(*object));
    EXPECT_TRUE(object->Wait_ms(0).IsOK());
  }
}

// A thread blocked on 2 and on 16 objects is released by a signal of any
// one of them, while asleep; it takes that one, which a later test then
// does not find (but a manual-reset event stays set).
TEST_P(WaitForAnyKind, ASignalOfAnyObjectReleasesTheBlockedWaiter) {
  for (std::uint32_t count : {2u, 16u}) {
    for (std::uint32_t which : {0u, count / 2, count - 1}) {
      std::vector<std::unique_ptr<DispatcherObject>> objects;
      std::vector<DispatcherObject*> list;
      for (std::uint32_t i = 0; i < count; ++i) {
        objects.push_back(GetParam()->make());
        list.push_back(objects.back().get());
      }
      std::atomic<std::uint32_t> index{0xFFFF};
      kelvo_test::Waiters waiter(
          1, kelvo_test::kReleaseMs, [&](std::uint32_t ms) {
            std::uint32_t signalled = 0xFFFF;
            const bool ok = DispatcherObject::WaitForAny_ms(list.data(), count,
                                                            ms, &signalled)
                                .IsOK();
            index = signalled;
            return ok;
          });
      ASSERT_TRUE(waiter.AllBlocked());
      ASSERT_TRUE(GetParam()->signal(*list[which]));
      waiter.Join();
      EXPECT_EQ(waiter.Released(), 1) << count << " objects, " << which;
      EXPECT_EQ(index.load(), which);
      const bool manual = std::string(GetParam()->name) == "ManualResetEvent";
      for (std::uint32_t i = 0; i < count; ++i) {
        EXPECT_EQ(list[i]->Wait_ms(0).IsOK(), manual && i == which)
            << count << " objects, signalled " << which << ", object " << i;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Kinds, WaitForAnyKind,
                         ::testing::Values(&kKinds[0], &kKinds[1], &kKinds[2]),
                         KindName);

// A signal that releases one waiter goes to the thread blocked in a wait for
// any, never to a wait that begins after the signal.
TEST(WaitForAnyTest, ASignalGoesToTheBlockedWaiterNotToALaterWait) {
  if (!kelvo_test::CanSeeBlockedThreads()) {
    GTEST_SKIP() << "cannot tell when the waiter is blocked here";
  }
  Event event(false);
  Semaphore semaphore(0, 1);
  DispatcherObject* const list[] = {&event, &semaphore};
  for (int round = 0; round < 20; ++round) {
    DispatcherObject& signalledObject =
        round % 2 == 0 ? static_cast<DispatcherObject&>(event) : semaphore;
    kelvo_test::Waiters waiter(
        1, kelvo_test::kReleaseMs, [&](std::uint32_t ms) {
          std::uint32_t index = 0;
          return DispatcherObject::WaitForAny_ms(list, 2, ms, &index).IsOK() &&
                 index == static_cast<std::uint32_t>(round % 2);
        });
    ASSERT_TRUE(waiter.AllBlocked());
    if (round % 2 == 0) {
      ASSERT_TRUE(event.Set().IsOK());
    } else {
      ASSERT_FALSE(semaphore.Release());
    }
    const bool robbed = signalledObject.Wait_ms(20).IsOK();
    if (robbed) {
      (void)event.Set();
      (void)semaphore.Release();
    }
    waiter.Join();
    ASSERT_FALSE(robbed) << "round " << round << ": a later wait took it";
    ASSERT_EQ(waiter.Released(), 1) << "round " << round;
  }
}

}  // namespace
}  // namespace KelvoBaseLib
