// SPDX-License-Identifier: Apache-2.0
// The library's exported Lock, Unlock and GetRefCount. Callers built with
// GCC or Clang for ELF inline the header's definitions wherever a call
// resolves to Shareable's own, so the other tests rarely reach the exported
// ones there. This file is compiled without inlining (see CMakeLists.txt):
// the header's definitions are never emitted, so every call here binds to
// the shared library's symbols.

#include <KelvoBaseLib/Shareable.h>

#include <gtest/gtest.h>

#include <cstdint>

namespace KelvoBaseLib {
namespace {

// Final, so that the calls below resolve to Shareable's definitions
// directly, as the inlined ones would.
class Released final : public Shareable {
 public:
  explicit Released(int* releases) : releases_(releases) {}

  bool keepAlive = true;

 protected:
  void OnRelease() override {
    ++*releases_;
    if (GetRefCount() != 1) ++*releases_;  // counted twice: a fault
    if (!keepAlive) Shareable::OnRelease();
  }

 private:
  int* releases_;
};

TEST(ShareableExportedTest, CountsAndReleasesThroughTheLibrary) {
  int releases = 0;
  Released* object = new Released(&releases);
  EXPECT_EQ(object->GetRefCount(), 1);
  object->Lock();
  object->Lock();
  EXPECT_EQ(object->GetRefCount(), 3);
  object->Unlock();
  object->Unlock();
  EXPECT_EQ(object->GetRefCount(), 1);
  EXPECT_EQ(releases, 0);

  object->Unlock();  // the last release: back to 1, OnRelease once
  EXPECT_EQ(releases, 1);
  EXPECT_EQ(object->GetRefCount(), 1);
  object->Unlock();
  EXPECT_EQ(releases, 2);

  // Through member pointers, as a binding that looks the members up would.
  void (Shareable::*lock)() = &Shareable::Lock;
  void (Shareable::*unlock)() = &Shareable::Unlock;
  std::int32_t (Shareable::*count)() const = &Shareable::GetRefCount;
  (object->*lock)();
  EXPECT_EQ((object->*count)(), 2);
  (object->*unlock)();
  (object->*unlock)();
  EXPECT_EQ(releases, 3);
  EXPECT_EQ((object->*count)(), 1);

  object->keepAlive = false;
  object->Unlock();  // Shareable's OnRelease deletes it
  EXPECT_EQ(releases, 4);
}

}  // namespace
}  // namespace KelvoBaseLib
