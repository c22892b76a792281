// SPDX-License-Identifier: Apache-2.0
#include <KelvoBaseLib/Shareable.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <type_traits>

#include "SharedTestObjects.h"

namespace KelvoBaseLib {
namespace {

using kelvo_test::CountedDynamic;
using kelvo_test::ScriptedHandler;

static_assert(std::is_destructible<Dynamic>::value &&
                  !std::is_default_constructible<Dynamic>::value,
              "a Dynamic is created by derived classes and may be deleted");

// One object and two destinations: A (context 1) pushed before B (context 2).
class DynamicTest : public ::testing::Test {
 protected:
  // A failed ASSERT returns from this helper only: the calling test would go on with the
  // destination missing.
  void PushA() { ASSERT_TRUE(object_->destinations.Push(a_).IsOK()); }
  void PushB() { ASSERT_TRUE(object_->destinations.Push(b_).IsOK()); }

  // Declared ahead of object_, since members are initialised in order and the object is given this
  // counter's address. Living in the fixture, it can still be read after the object is gone.
  int destructions_ = 0;
  // Starts with one reference, which the test owns. The fixture does not give it back, so each
  // test has to bring the object to its destruction itself.
  CountedDynamic* object_ = new CountedDynamic(&destructions_);
  ScriptedHandler handlerA_;
  ScriptedHandler handlerB_;
  MessageDst a_{1, &handlerA_};
  MessageDst b_{2, &handlerB_};
  std::string log_;  // handlers append to it, in call order
};

TEST_F(DynamicTest, WithoutDestinationsTheLastReleaseDestroys) {
  EXPECT_EQ(object_->GetRefCount(), 1);
  EXPECT_TRUE(object_->destinations.IsEmpty());
  // The count goes from 1 to 2 and back to 1, so this pair is no last release.
  object_->Lock();
  object_->Unlock();
  EXPECT_EQ(destructions_, 0);
  object_->Unlock();
  EXPECT_EQ(destructions_, 1);
}

TEST_F(DynamicTest, LastReleaseHandsTheObjectToTheMostRecentDestination) {
  PushA();
  PushB();
  // Only compared with null after the call and not read through, so nothing here depends on how
  // long the message lives.
  Message* seen = nullptr;
  handlerB_.action = [&](std::uintptr_t context, Message* message) {
    seen = message;
    EXPECT_EQ(context, 2u);
    EXPECT_EQ(CountedDynamic::From(message), object_);
    EXPECT_TRUE(message->result.IsOK());
    EXPECT_EQ(message->result.GetDescription(), nullptr);
    EXPECT_EQ(message->reserved, 0u);
    EXPECT_FALSE(message->flag);
    EXPECT_EQ(message->param1, 0u);
    EXPECT_EQ(message->param2, 0u);
    // The last release leaves the count at 1 for the handler, which now owns that reference.
    EXPECT_EQ(object_->GetRefCount(), 1);
    // B is popped before its handler runs, so the list already holds A alone and the handler's own
    // release would go there.
    EXPECT_EQ(object_->destinations.count, 1);
    EXPECT_TRUE(object_->destinations.entries[0] == a_);
  };
  object_->Unlock();
  EXPECT_NE(seen, nullptr);
  EXPECT_EQ(handlerB_.calls, 1);
  EXPECT_EQ(handlerA_.calls, 0);
  EXPECT_EQ(destructions_, 0);
  EXPECT_EQ(object_->GetRefCount(), 1);

  // The test now holds the reference that B's handler was given.
  object_->Unlock();
  EXPECT_EQ(handlerA_.calls, 1);
  EXPECT_EQ(handlerB_.calls, 1);
  EXPECT_TRUE(object_->destinations.IsEmpty());
  object_->Unlock();
  EXPECT_EQ(destructions_, 1);
}

// Each handler gives back the reference it was handed, so a single Unlock by the test runs through
// both destinations and the destructor before it returns. The closing brackets in the log show the
// nesting: B's is written after A's.
TEST_F(DynamicTest, HandlersReleasingInsideTheCallNestDownToDestruction) {
  PushA();
  PushB();
  handlerB_.action = [&](std::uintptr_t, Message* message) {
    log_ += "B(";
    CountedDynamic::From(message)->Unlock();  // hands over to A
    log_ += ")";
  };
  handlerA_.action = [&](std::uintptr_t, Message* message) {
    log_ += "A(";
    CountedDynamic::From(message)->Unlock();  // no destination left
    log_ += destructions_ == 1 ? "destroyed)" : "alive)";
  };
  object_->Unlock();
  EXPECT_EQ(log_, "B(A(destroyed))");
  EXPECT_EQ(destructions_, 1);
}

// The counter goes 3, 2, 1, 0 and the handler pushes while it is above zero, so on the first two
// calls. The third call leaves the list empty, and the fourth release destroys the object.
TEST_F(DynamicTest, HandlerThatPushesAgainGetsTheObjectBackEachTime) {
  PushA();
  int comebacks = 3;
  handlerA_.action = [&](std::uintptr_t, Message* message) {
    if (--comebacks > 0) {
      EXPECT_TRUE(CountedDynamic::From(message)->destinations.Push(a_).IsOK());
    }
  };
  for (int release = 1; release <= 3; ++release) {
    object_->Unlock();
    EXPECT_EQ(handlerA_.calls, release);
    EXPECT_EQ(destructions_, 0);
  }
  EXPECT_TRUE(object_->destinations.IsEmpty());
  object_->Unlock();
  EXPECT_EQ(handlerA_.calls, 3);
  EXPECT_EQ(destructions_, 1);
}

TEST_F(DynamicTest, ScopeEndIsALastReleaseLikeAnyOther) {
  PushA();
  {
    // The scope takes a second reference. The Unlock inside drops the count from 2 to 1, which
    // leaves the last release to the end of the block.
    LockScope scope(object_);
    object_->Unlock();
    EXPECT_EQ(handlerA_.calls, 0);
  }
  EXPECT_EQ(handlerA_.calls, 1);
  EXPECT_EQ(destructions_, 0);
  object_->Unlock();
  EXPECT_EQ(destructions_, 1);
}

TEST_F(DynamicTest, DeletingDirectlyCallsNoHandler) {
  PushA();
  PushB();
  // Deleting goes past Unlock, and it is the last release in Unlock that calls destinations, so
  // the two still in the list are dropped uncalled.
  delete object_;
  EXPECT_EQ(destructions_, 1);
  EXPECT_EQ(handlerA_.calls, 0);
  EXPECT_EQ(handlerB_.calls, 0);
}

TEST_F(DynamicTest, ExceptionFromAHandlerReachesTheCallerOfUnlock) {
  PushA();
  PushB();
  handlerB_.action = [](std::uintptr_t, Message*) {
    throw std::runtime_error("handler failed");
  };
  EXPECT_THROW(object_->Unlock(), std::runtime_error);
  // B stays popped, and the reference it was given is back with the caller.
  EXPECT_EQ(handlerB_.calls, 1);
  EXPECT_EQ(object_->GetRefCount(), 1);
  EXPECT_EQ(object_->destinations.count, 1);
  EXPECT_TRUE(object_->destinations.entries[0] == a_);
  EXPECT_EQ(destructions_, 0);

  // The caller has to release again after the exception. This release goes to A, whose handler
  // keeps the object alive, and the next one destroys it.
  object_->Unlock();
  EXPECT_EQ(handlerA_.calls, 1);
  object_->Unlock();
  EXPECT_EQ(destructions_, 1);
}

}  // namespace
}  // namespace KelvoBaseLib
