// SPDX-License-Identifier: Apache-2.0
#include <KelvoBaseLib/Ref.h>
#include <KelvoBaseLib/Shareable.h>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <utility>
#include <vector>

#include "SharedTestObjects.h"

namespace KelvoBaseLib {
namespace {

using kelvo_test::CountedDynamic;
using kelvo_test::ScriptedHandler;

class RefTest : public ::testing::Test {
 protected:
  // The object comes with one reference, owned by the caller. A test either adopts it into a Ref
  // or gives it back with Unlock.
  CountedDynamic* NewObject() { return new CountedDynamic(&destructions_); }
  int destructions_ = 0;
};

TEST_F(RefTest, AdoptTakesNoReferenceAndDestructionGivesItBack) {
  CountedDynamic* object = NewObject();
  {
    // The count stays at 1, as the Ref takes over the creator's reference. The end of the block is
    // then the last release and destroys the object.
    Ref<CountedDynamic> ref = Ref<CountedDynamic>::Adopt(object);
    EXPECT_EQ(object->GetRefCount(), 1);
    EXPECT_EQ(ref.Get(), object);
  }
  EXPECT_EQ(destructions_, 1);
}

// The creator keeps its own reference throughout, so the count is one more than the Refs alive:
// shared, copy, base and assigned make it 5. The end of the block gives four back.
TEST_F(RefTest, ShareCopyAndAssignmentTakeReferences) {
  CountedDynamic* object = NewObject();
  {
    // Unlike Adopt, Share adds a reference of its own, so the creator still owes one Unlock.
    Ref<CountedDynamic> shared = Ref<CountedDynamic>::Share(object);
    EXPECT_EQ(object->GetRefCount(), 2);
    Ref<CountedDynamic> copy(shared);
    EXPECT_EQ(object->GetRefCount(), 3);
    Ref<Shareable> base = copy;  // converting copy
    EXPECT_EQ(object->GetRefCount(), 4);
    Ref<CountedDynamic> assigned;
    assigned = copy;
    EXPECT_EQ(object->GetRefCount(), 5);
    // Self-assignment keeps the object (through a reference, which clang's
    // -Wself-assign-overloaded does not flag).
    const Ref<CountedDynamic>& same = assigned;
    // The count must be 5 again afterwards: one reference taken and one released, or neither.
    assigned = same;
    EXPECT_EQ(object->GetRefCount(), 5);
    EXPECT_TRUE(assigned == shared);
  }
  EXPECT_EQ(object->GetRefCount(), 1);
  EXPECT_EQ(destructions_, 0);
  object->Unlock();  // the creator's reference
  EXPECT_EQ(destructions_, 1);
}

// One reference travels from first to second to third, with the count at 1 all the way. A Ref that
// was moved from holds null and releases nothing when it is destroyed.
TEST_F(RefTest, MovePassesTheReferenceOn) {
  Ref<CountedDynamic> first = Ref<CountedDynamic>::Adopt(NewObject());
  CountedDynamic* object = first.Get();
  Ref<CountedDynamic> second(std::move(first));
  EXPECT_FALSE(first);
  EXPECT_EQ(object->GetRefCount(), 1);
  Ref<CountedDynamic> third;
  third = std::move(second);
  EXPECT_EQ(second, nullptr);
  EXPECT_EQ(object->GetRefCount(), 1);
  // Assigning null releases what was held, here the last reference.
  third = nullptr;
  EXPECT_EQ(destructions_, 1);
}

TEST_F(RefTest, AssigningAnotherObjectReleasesTheFirst) {
  Ref<CountedDynamic> ref = Ref<CountedDynamic>::Adopt(NewObject());
  // The new object exists before the old one is released. Both report to the same counter, so 1
  // means that the first is gone and the second still lives.
  ref = Ref<CountedDynamic>::Adopt(NewObject());
  EXPECT_EQ(destructions_, 1);
  ref.Reset();
  EXPECT_EQ(destructions_, 2);
  ref.Reset();  // holding nothing: nothing happens
  EXPECT_EQ(destructions_, 2);
}

TEST_F(RefTest, DetachHandsTheReferenceToTheCaller) {
  Ref<CountedDynamic> ref = Ref<CountedDynamic>::Adopt(NewObject());
  // The Ref gives up the pointer without releasing it. From here on the test owes the Unlock, or
  // the object would leak.
  CountedDynamic* object = ref.Detach();
  EXPECT_FALSE(ref);
  EXPECT_EQ(object->GetRefCount(), 1);
  EXPECT_EQ(destructions_, 0);
  object->Unlock();
  EXPECT_EQ(destructions_, 1);
}

TEST_F(RefTest, LastReleaseThroughARefReachesTheDestination) {
  CountedDynamic* object = NewObject();
  ScriptedHandler pool;
  // Outlives the inner block, so the object has an owner once the user's Ref is gone.
  Ref<CountedDynamic> returned;
  pool.action = [&](std::uintptr_t, Message* message) {
    // The handler is given the one reference, so it has to adopt it. Share would raise the count
    // to 2, and the Reset below would then not destroy the object.
    returned = Ref<CountedDynamic>::Adopt(CountedDynamic::From(message));
  };
  ASSERT_TRUE(object->destinations.Push(MessageDst(7, &pool)).IsOK());
  { Ref<CountedDynamic> user = Ref<CountedDynamic>::Adopt(object); }
  EXPECT_EQ(pool.calls, 1);
  EXPECT_EQ(returned.Get(), object);
  EXPECT_EQ(destructions_, 0);
  returned.Reset();  // no destination left: destroyed
  EXPECT_EQ(destructions_, 1);
}

TEST_F(RefTest, CopiesOnManyThreadsBalance) {
  Ref<CountedDynamic> root = Ref<CountedDynamic>::Adopt(NewObject());
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    // Capturing by value gives each thread its own reference, so the object does not depend on
    // root while the threads run.
    threads.emplace_back([root] {  // each thread holds a copy
      for (int i = 0; i < 10000; ++i) {
        // Each pass takes one reference for the copy and hands it to moved, which releases it at
        // the end of the pass.
        Ref<CountedDynamic> copy(root);
        Ref<CountedDynamic> moved(std::move(copy));
      }
    });
  }
  // A running thread still holds references, so the count can be compared with 1 only after all
  // are joined.
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(root->GetRefCount(), 1);
  root.Reset();
  EXPECT_EQ(destructions_, 1);
}

}  // namespace
}  // namespace KelvoBaseLib
