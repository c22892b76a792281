// SPDX-License-Identifier: Apache-2.0
// What crosses between a program and the shared library: on Windows the two
// are separate modules, and these hold only when they share one C++ runtime
// and the DLL exports the class data of its polymorphic classes.

#include <KelvoBaseLib/Lock.h>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <typeinfo>

namespace KelvoBaseLib {
namespace {

// A lockable of the program's that refuses to be taken.
class RefusingLockable : public ILockable {
 public:
  void Lock() override { throw std::runtime_error("refused"); }
  void Unlock() override { ++unlocks; }
  int unlocks = 0;
};

// The library's LockScope calls the program's Lock, which throws: the
// exception unwinds through the library's frames to the program's handler.
TEST(LibraryBoundaryTest, ExceptionFromACallbackUnwindsThroughTheLibrary) {
  RefusingLockable target;
  bool caught = false;
  try {
    LockScope scope(target);
  } catch (const std::runtime_error& error) {
    caught = true;
    EXPECT_STREQ(error.what(), "refused");
  }
  EXPECT_TRUE(caught);
  EXPECT_EQ(target.unlocks, 0);
}

// Objects whose virtual tables the library set up are recognised by the
// program's type information, and the program's derived classes by the
// library's interface.
TEST(LibraryBoundaryTest, TypesOfLibraryObjectsAreTheProgramsTypes) {
  std::unique_ptr<ILockable> gate(new Gate());
  EXPECT_NE(dynamic_cast<Gate*>(gate.get()), nullptr);
  EXPECT_EQ(dynamic_cast<LockScope*>(gate.get()), nullptr);
  const ILockable& object = *gate;
  EXPECT_TRUE(typeid(object) == typeid(Gate));

  RefusingLockable own;
  ILockable* lockable = &own;
  EXPECT_EQ(dynamic_cast<Gate*>(lockable), nullptr);
  EXPECT_TRUE(typeid(*lockable) == typeid(RefusingLockable));
}

}  // namespace
}  // namespace KelvoBaseLib
