// SPDX-License-Identifier: Apache-2.0
#include <KelvoBaseLib/Lock.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace KelvoBaseLib {
namespace {

// Records every call made on it, in order.
class RecordingLockable : public ILockable {
 public:
  void Lock() override { calls += 'L'; }
  void Unlock() override { calls += 'U'; }
  std::string calls;
};

enum class Form { kPointer, kReference };

class LockScopeTest : public ::testing::TestWithParam<Form> {
 protected:
  // Runs `body` on a scope built with the form under test.
  template <typename Body>
  void WithScope(Body body) {
    if (GetParam() == Form::kPointer) {
      LockScope scope(&target_);
      body(scope);
    } else {
      LockScope scope(target_);
      body(scope);
    }
  }
  RecordingLockable target_;
};

TEST_P(LockScopeTest, ConstructionLocksOnceAndDestructionUnlocksOnce) {
  WithScope([&](LockScope&) { EXPECT_EQ(target_.calls, "L"); });
  EXPECT_EQ(target_.calls, "LU");
}

TEST_P(LockScopeTest, EarlyUnlockIsNotRepeatedByTheDestructor) {
  WithScope([&](LockScope& scope) { scope.Unlock(); });
  EXPECT_EQ(target_.calls, "LU");
}

TEST_P(LockScopeTest, UnlockThenLockIsGivenBackAtTheEnd) {
  WithScope([&](LockScope& scope) {
    scope.Unlock();
    scope.Lock();
  });
  EXPECT_EQ(target_.calls, "LULU");
}

TEST_P(LockScopeTest, TransitionsAreNotChecked) {
  // Lock in Held takes the target twice; destruction gives back one.
  WithScope([&](LockScope& scope) { scope.Lock(); });
  EXPECT_EQ(target_.calls, "LLU");
  target_.calls.clear();
  // Unlock in Released gives back what the scope never took.
  WithScope([&](LockScope& scope) {
    scope.Unlock();
    scope.Unlock();
  });
  EXPECT_EQ(target_.calls, "LUU");
}

TEST_P(LockScopeTest, ScopeIsItselfLockable) {
  WithScope([&](LockScope& scope) {
    // The inner scope takes and gives back the outer one.
    LockScope inner(static_cast<ILockable&>(scope));
    inner.Unlock();
  });
  // Outer construction L; the inner scope's construction locks the outer
  // scope (target L); its Unlock releases the outer scope (target U), which
  // then records nothing to give back at its end.
  EXPECT_EQ(target_.calls, "LLU");
}

// The interface's own members come from the library; an implementation in
// another module copies and assigns through them, and its type information
// is the library's (a dynamic_cast across the boundary relies on it).
TEST(ILockableTest, CopyAndAssignmentLeaveTheImplementationAlone) {
  RecordingLockable first;
  first.calls = "first";
  RecordingLockable second(first);
  EXPECT_EQ(second.calls, "first");
  RecordingLockable third;
  ILockable& assigned = static_cast<ILockable&>(third) = first;
  EXPECT_EQ(&assigned, &third);
  EXPECT_EQ(third.calls, "");  // the interface's assignment changes nothing
  ILockable* asInterface = &third;
  EXPECT_EQ(dynamic_cast<RecordingLockable*>(asInterface), &third);
  EXPECT_EQ(dynamic_cast<LockScope*>(asInterface), nullptr);
}

INSTANTIATE_TEST_SUITE_P(BothForms, LockScopeTest,
                         ::testing::Values(Form::kPointer, Form::kReference));

}  // namespace
}  // namespace KelvoBaseLib
