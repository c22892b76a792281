// SPDX-License-Identifier: Apache-2.0
// Counting, the destination lists and the whole release path allocate
// nothing: the destinations live in the object and the release message is a
// local without a description.

#include <KelvoBaseLib/Shareable.h>

#include <gtest/gtest.h>

#include "AllocationControl.h"
#include "SharedTestObjects.h"

namespace KelvoBaseLib {
namespace {

using kelvo_test::AllocationProbe;
using kelvo_test::CountedDynamic;
using kelvo_test::ScriptedHandler;

TEST(SharedAllocationTest, ReleasePathAllocatesNothing) {
  int destructions = 0;
  CountedDynamic* object = new CountedDynamic(&destructions);
  ScriptedHandler outer;
  ScriptedHandler inner;
  // Once armed, the outer handler pushes itself back once, then releases
  // the object from inside its call; the inner one releases it down to
  // destruction. The actions are set up before the probe starts.
  bool armed = false;
  bool pushedBack = false;
  outer.action = [&](std::uintptr_t, Message* message) {
    if (!armed) return;
    CountedDynamic* released = CountedDynamic::From(message);
    if (!pushedBack) {
      pushedBack = true;
      (void)released->destinations.Push(MessageDst(2, &outer));
      return;
    }
    released->Unlock();
  };
  inner.action = [&armed](std::uintptr_t, Message* message) {
    if (armed) CountedDynamic::From(message)->Unlock();
  };

  AllocationProbe probe;
  object->Lock();
  object->Unlock();
  { LockScope scope(object); }
  MessageDstList& list = object->destinations;
  EXPECT_TRUE(list.Push(MessageDst(1, &inner)).IsOK());
  EXPECT_TRUE(list.Push(MessageDst(9, &inner)).IsOK());
  EXPECT_TRUE(list.Remove(MessageDst(9, &inner)).IsOK());
  EXPECT_FALSE(list.Remove(MessageDst(9, &inner)).IsOK());
  EXPECT_TRUE(list.Push(MessageDst(2, &outer)).IsOK());
  Message message(object, 1, 2, true);
  list.CallAll(&message);
  const Notification notification(5, 7);
  EXPECT_EQ(notification.GetType(), 5u);
  EXPECT_EQ(outer.calls + inner.calls, 2);

  armed = true;

  object->Unlock();  // to the outer handler, which pushes itself back
  object->Unlock();  // to it again: nested down to the inner one and deletion
  EXPECT_EQ(destructions, 1);
  EXPECT_EQ(outer.calls, 3);
  EXPECT_EQ(inner.calls, 2);
  EXPECT_EQ(probe.Attempts(), 0u);
}

}  // namespace
}  // namespace KelvoBaseLib
