// SPDX-License-Identifier: Apache-2.0
// DispatcherObject::GetPollDescriptor (Linux): the descriptor is readable
// exactly while the object is available, after every kind of call; it wakes
// a blocked poller; it is made once, close-on-exec, and closed with the
// object; a failure to make it leaves the object working.

#include <KelvoBaseLib/DispatcherObject.h>

#include <gtest/gtest.h>

#if defined(__linux__)
#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "WaitSupport.h"

namespace KelvoBaseLib {
namespace {

// Readable now, without waiting.
bool Readable(int descriptor) {
  struct pollfd entry = {descriptor, POLLIN, 0};
  const int ready = poll(&entry, 1, 0);
  return ready == 1 && (entry.revents & POLLIN) != 0;
}

int DescriptorOf(DispatcherObject& object) {
  int descriptor = -1;
  EXPECT_TRUE(object.GetPollDescriptor(&descriptor).IsOK());
  return descriptor;
}

enum class Kind { kAuto, kManual, kSemaphore };

std::unique_ptr<DispatcherObject> Make(Kind kind, int count = 0) {
  switch (kind) {
    case Kind::kAuto:
    case Kind::kManual: {
      std::unique_ptr<Event> event(new Event(kind == Kind::kManual));
      if (count > 0) {
        EXPECT_TRUE(event->Set().IsOK());
      }
      return std::unique_ptr<DispatcherObject>(event.release());
    }
    case Kind::kSemaphore:
      return std::unique_ptr<DispatcherObject>(new Semaphore(count, 3));
  }
  return nullptr;
}

// One call of a sequence, on the object under test (and, for the waits for
// any, an unsignalled event listed before it).
enum class Op {
  kSet,
  kReset,
  kRelease,
  kWait0,
  kWaitAny0,
  kWaitFor,
  kWaitAnyTimed
};

struct Step {
  Op op;
  bool succeeds;  // what the call returns: OK (or false from Release)
  bool readable;  // the descriptor afterwards
};

struct Sequence {
  const char* name;
  Kind kind;
  int start;      // signals at the start
  bool askFirst;  // the descriptor asked for before any step
  std::vector<Step> steps;
};

void PrintTo(const Sequence& s, std::ostream* os) { *os << s.name; }

bool Apply(DispatcherObject& object, Op op) {
  Event other(false);
  DispatcherObject* const list[] = {&other, &object};
  std::uint32_t index = 9;
  switch (op) {
    case Op::kSet:
      return static_cast<Event&>(object).Set().IsOK();
    case Op::kReset:
      return static_cast<Event&>(object).Reset().IsOK();
    case Op::kRelease:
      return !static_cast<Semaphore&>(object).Release();
    case Op::kWait0:
      return object.Wait_ms(0).IsOK();
    case Op::kWaitAny0:
      return DispatcherObject::WaitForAny_ms(list, 2, 0, &index).IsOK() &&
             index == 1;
    case Op::kWaitFor:
      return object.WaitFor(std::chrono::milliseconds(5)).IsOK();
    case Op::kWaitAnyTimed:
      return DispatcherObject::WaitForAny_ms(list, 2, 5, &index).IsOK() &&
             index == 1;
  }
  return false;
}

class PollReadiness : public ::testing::TestWithParam<Sequence> {};

// After each completed call the descriptor is readable exactly when the
// object is available, whichever call took or signalled it.
TEST_P(PollReadiness, FollowsAvailabilityAfterEveryCall) {
  const Sequence& s = GetParam();
  std::unique_ptr<DispatcherObject> object = Make(s.kind, s.start);
  int descriptor = -1;
  if (s.askFirst) {
    descriptor = DescriptorOf(*object);
    EXPECT_EQ(Readable(descriptor), s.start > 0) << "at the start";
  }
  for (std::size_t i = 0; i < s.steps.size(); ++i) {
    const Step& step = s.steps[i];
    EXPECT_EQ(Apply(*object, step.op), step.succeeds) << "step " << i;
    if (descriptor < 0) descriptor = DescriptorOf(*object);
    EXPECT_EQ(Readable(descriptor), step.readable) << "after step " << i;
  }
}

constexpr Kind kAuto = Kind::kAuto;
constexpr Kind kManual = Kind::kManual;
constexpr Kind kSemaphore = Kind::kSemaphore;

INSTANTIATE_TEST_SUITE_P(
    Sequences, PollReadiness,
    ::testing::Values(
        Sequence{"AutoEventSetTestedTwice",
                 kAuto,
                 0,
                 true,
                 {{Op::kSet, true, true},
                  {Op::kSet, true, true},
                  {Op::kWait0, true, false},
                  {Op::kWait0, false, false}}},
        Sequence{"AutoEventSetThenReset",
                 kAuto,
                 0,
                 true,
                 {{Op::kSet, true, true},
                  {Op::kReset, true, false},
                  {Op::kReset, true, false},
                  {Op::kSet, true, true},
                  {Op::kWaitFor, true, false}}},
        Sequence{"AutoEventTakenByAWaitForAny",
                 kAuto,
                 0,
                 true,
                 {{Op::kSet, true, true},
                  {Op::kWaitAny0, true, false},
                  {Op::kSet, true, true},
                  {Op::kWaitAnyTimed, true, false},
                  {Op::kWaitAnyTimed, false, false}}},
        Sequence{"AutoEventSetBeforeTheDescriptor",
                 kAuto,
                 1,
                 true,
                 {{Op::kWait0, true, false}}},
        Sequence{"AutoEventDescriptorAskedForAfterASet",
                 kAuto,
                 0,
                 false,
                 {{Op::kSet, true, true}, {Op::kWait0, true, false}}},
        Sequence{"ManualEventStaysReadableUntilReset",
                 kManual,
                 0,
                 true,
                 {{Op::kSet, true, true},
                  {Op::kWait0, true, true},
                  {Op::kWaitAny0, true, true},
                  {Op::kWaitFor, true, true},
                  {Op::kReset, true, false},
                  {Op::kWait0, false, false}}},
        Sequence{"SemaphoreReadableWhileItsCountIsAbove0",
                 kSemaphore,
                 2,
                 true,
                 {{Op::kWait0, true, true},
                  {Op::kRelease, true, true},
                  {Op::kRelease, true, true},
                  {Op::kRelease, false, true},  // at its maximum of 3
                  {Op::kWaitFor, true, true},
                  {Op::kWaitAny0, true, true},
                  {Op::kWaitAnyTimed, true, false},
                  {Op::kWait0, false, false},
                  {Op::kRelease, true, true}}},
        Sequence{"SemaphoreDescriptorAskedForWhenEmpty",
                 kSemaphore,
                 1,
                 false,
                 {{Op::kWait0, true, false}, {Op::kRelease, true, true}}}),
    kelvo_test::CaseName<Sequence>);

// A thread blocked in poll wakes when another thread makes the object
// available, and the object is still there to take; a signal given to a
// thread blocked in a wait leaves the descriptor not readable.
TEST(PollDescriptorTest, ABlockedPollerWakesAndAWaiterKeepsItUnreadable) {
  const Kind kinds[] = {kAuto, kManual, kSemaphore};
  for (Kind kind : kinds) {
    std::unique_ptr<DispatcherObject> object = Make(kind);
    const int descriptor = DescriptorOf(*object);
    std::atomic<bool> polling{false};
    std::atomic<int> woken{-1};
    std::thread poller([&] {
      struct pollfd entry = {descriptor, POLLIN, 0};
      polling = true;
      woken = poll(&entry, 1, static_cast<int>(kelvo_test::kPatientMs));
    });
    ASSERT_TRUE(kelvo_test::Eventually([&] { return polling.load(); }));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(woken.load(), -1) << "woken before the object was available";
    ASSERT_TRUE(Apply(*object, kind == kSemaphore ? Op::kRelease : Op::kSet));
    poller.join();
    EXPECT_EQ(woken.load(), 1) << "the poller was not woken";
    EXPECT_TRUE(object->Wait_ms(0).IsOK()) << "polling took the object";

    if (kind == kManual) {
      ASSERT_TRUE(Apply(*object, Op::kReset));
      continue;
    }
    kelvo_test::Waiters waiter(*object, 1, kelvo_test::kReleaseMs);
    ASSERT_TRUE(waiter.AllBlocked());
    ASSERT_TRUE(Apply(*object, kind == kSemaphore ? Op::kRelease : Op::kSet));
    waiter.Join();
    EXPECT_EQ(waiter.Released(), 1);
    EXPECT_FALSE(Readable(descriptor))
        << "the waiter's signal left it readable";
  }
}

// The descriptor is made once, is close-on-exec and non-blocking, and goes
// with the object.
TEST(PollDescriptorTest, OneDescriptorForTheObjectsLifeClosedWithIt) {
  int descriptor = -1;
  {
    Semaphore semaphore(0, 1);
    descriptor = DescriptorOf(semaphore);
    ASSERT_GE(descriptor, 0);
    EXPECT_EQ(DescriptorOf(semaphore), descriptor);
    const int flags = fcntl(descriptor, F_GETFD);
    ASSERT_NE(flags, -1);
    EXPECT_NE(flags & FD_CLOEXEC, 0) << "not close-on-exec";
  }
  errno = 0;
  EXPECT_EQ(fcntl(descriptor, F_GETFD), -1) << "not closed with the object";
  EXPECT_EQ(errno, EBADF);
}

// Threads that ask for the descriptor at once all get the same one.
TEST(PollDescriptorTest, ThreadsAskingAtOnceGetOneDescriptor) {
  for (int round = 0; round < 20; ++round) {
    Event event(false);
    std::vector<int> seen(6, -1);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < seen.size(); ++i) {
      threads.emplace_back(
          [&event, &seen, i] { (void)event.GetPollDescriptor(&seen[i]); });
    }
    for (std::thread& thread : threads) thread.join();
    for (int descriptor : seen) EXPECT_EQ(descriptor, seen[0]);
    ASSERT_GE(seen[0], 0);
  }
}

// Bad input and a failure to make the descriptor: a clear result, and the
// object works as before; once descriptors can be made again, a later call
// gets one.
TEST(PollDescriptorTest, RefusalsAndTheDescriptorLimitLeaveTheObjectWorking) {
  Event event(false);
  const Result null = event.GetPollDescriptor(nullptr);
  EXPECT_EQ(null.GetCode(), Result::INVALID_ARGUMENT);
  ASSERT_NE(null.GetDescription(), nullptr);
  EXPECT_NE(std::strstr(null.GetDescription(), "descriptor"), nullptr);

  Semaphore notCreated(2, 1);
  int descriptor = 77;
  EXPECT_EQ(notCreated.GetPollDescriptor(&descriptor).GetCode(),
            Result::STATE_ERROR);
  EXPECT_EQ(descriptor, 77);

  // No descriptor above the lowest free one: the limit set to that one.
  const int lowest = open("/dev/null", O_RDONLY | O_CLOEXEC);
  ASSERT_GE(lowest, 0);
  close(lowest);
  struct rlimit saved = {};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
  struct rlimit tight = saved;
  tight.rlim_cur = static_cast<rlim_t>(lowest);
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &tight), 0);
  const Result limited = event.GetPollDescriptor(&descriptor);
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &saved), 0);
  EXPECT_EQ(limited.GetCode(), Result::CANNOT_CREATE_EVENT);
  ASSERT_NE(limited.GetDescription(), nullptr);
  EXPECT_NE(std::strstr(limited.GetDescription(), "limit"), nullptr)
      << limited.GetDescription();
  EXPECT_EQ(descriptor, 77);
  ASSERT_TRUE(event.Set().IsOK());
  EXPECT_TRUE(event.Wait_ms(0).IsOK());
  EXPECT_FALSE(event.Wait_ms(0).IsOK());

  ASSERT_TRUE(event.GetPollDescriptor(&descriptor).IsOK());
  EXPECT_FALSE(Readable(descriptor));
  ASSERT_TRUE(event.Set().IsOK());
  EXPECT_TRUE(Readable(descriptor));
}

}  // namespace
}  // namespace KelvoBaseLib
#endif
