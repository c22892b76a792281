// SPDX-License-Identifier: Apache-2.0
#include <KelvoBaseLib/Ref.h>
#include <KelvoBaseLib/Shareable.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <thread>
#include <type_traits>
#include <vector>

namespace KelvoBaseLib {
namespace {

static_assert(!std::is_copy_constructible<Shareable>::value &&
                  !std::is_copy_assignable<Shareable>::value,
              "shareable objects are neither copied nor assigned");
static_assert(!std::is_destructible<Shareable>::value &&
                  !std::is_default_constructible<Shareable>::value,
              "only derived classes create and destroy shareable objects");

struct Counters {
  int releases = 0;
  int destructions = 0;
  std::int32_t countInRelease = -1;
};

// Records each OnRelease; deletes itself there unless told to stay alive.
class Counted : public Shareable {
 public:
  explicit Counted(Counters* counters) : counters_(counters) {}
  ~Counted() override { ++counters_->destructions; }

  bool keepAlive = false;

 protected:
  void OnRelease() override {
    ++counters_->releases;
    counters_->countInRelease = GetRefCount();
    if (!keepAlive) Shareable::OnRelease();
  }

 private:
  Counters* counters_;
};

class ShareableTest : public ::testing::Test {
 protected:
  Counters counters_;
  Counted* object_ = new Counted(&counters_);
};

TEST_F(ShareableTest, LockAndUnlockCountReferences) {
  EXPECT_EQ(object_->GetRefCount(), 1);
  object_->Lock();
  object_->Lock();
  EXPECT_EQ(object_->GetRefCount(), 3);
  object_->Unlock();
  object_->Unlock();
  EXPECT_EQ(object_->GetRefCount(), 1);
  EXPECT_EQ(counters_.releases, 0);

  object_->Unlock();
  EXPECT_EQ(counters_.releases, 1);
  EXPECT_EQ(counters_.countInRelease, 1);
  EXPECT_EQ(counters_.destructions, 1);
}

TEST_F(ShareableTest, AnOverrideThatKeepsTheObjectIsReleasedAgain) {
  object_->keepAlive = true;
  object_->Unlock();
  EXPECT_EQ(counters_.releases, 1);
  EXPECT_EQ(counters_.destructions, 0);
  EXPECT_EQ(object_->GetRefCount(), 1);

  object_->Unlock();
  EXPECT_EQ(counters_.releases, 2);
  EXPECT_EQ(counters_.countInRelease, 1);
  EXPECT_EQ(counters_.destructions, 0);

  object_->keepAlive = false;
  object_->Unlock();
  EXPECT_EQ(counters_.releases, 3);
  EXPECT_EQ(counters_.destructions, 1);
}

// The reference count word, after the virtual table pointer as the binary
// interface lays a Shareable out. Only a caller that gives back a reference
// it does not hold takes the count below one; this stands for that caller.
class ShareableCountWord {
 public:
  explicit ShareableCountWord(Shareable* object)
      : word_(reinterpret_cast<unsigned char*>(object) + sizeof(void*)) {}
  std::int32_t Read() const {
    std::int32_t count;
    std::memcpy(&count, word_, sizeof count);
    return count;
  }
  void Write(std::int32_t count) { std::memcpy(word_, &count, sizeof count); }

 private:
  unsigned char* word_;
};

// The last release is the Unlock that leaves the count not above zero: also
// one that takes it below zero.
TEST_F(ShareableTest, AnUnlockBelowZeroIsALastReleaseToo) {
  object_->keepAlive = true;
  ShareableCountWord word(object_);
  ASSERT_EQ(word.Read(), object_->GetRefCount());
  object_->Lock();
  ASSERT_EQ(word.Read(), 2) << "the count word is not where it was expected";
  object_->Unlock();
  for (std::int32_t below : {0, -1, -100}) {
    SCOPED_TRACE(below);
    const int releases = counters_.releases;
    word.Write(below);
    object_->Unlock();
    EXPECT_EQ(counters_.releases, releases + 1);
    EXPECT_EQ(counters_.countInRelease, below);  // one back, as at zero
  }
  word.Write(1);
  object_->keepAlive = false;
  object_->Unlock();
  EXPECT_EQ(counters_.destructions, 1);
}

TEST_F(ShareableTest, ScopeHoldsOneReference) {
  {
    LockScope scope(object_);
    EXPECT_EQ(object_->GetRefCount(), 2);
  }
  EXPECT_EQ(object_->GetRefCount(), 1);
  {
    LockScope scope(*object_);
    scope.Unlock();
    EXPECT_EQ(object_->GetRefCount(), 1);
  }
  EXPECT_EQ(object_->GetRefCount(), 1);
  EXPECT_EQ(counters_.releases, 0);
  object_->Unlock();
  EXPECT_EQ(counters_.destructions, 1);
}

TEST_F(ShareableTest, ScopeEndMakesTheLastReleaseWhenTheCreatorLetGo) {
  {
    LockScope scope(object_);
    object_->Unlock();  // the creator's reference
    EXPECT_EQ(counters_.releases, 0);
    EXPECT_EQ(object_->GetRefCount(), 1);
  }
  EXPECT_EQ(counters_.releases, 1);
  EXPECT_EQ(counters_.destructions, 1);
}

TEST_F(ShareableTest, BalancedPairsOnManyThreadsLoseNoChange) {
  constexpr int kThreads = 4;
  constexpr int kPairs = 50000;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([this] {
      for (int i = 0; i < kPairs; ++i) {
        object_->Lock();
        object_->Lock();
        object_->Unlock();
        object_->Unlock();
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(object_->GetRefCount(), 1);
  EXPECT_EQ(counters_.releases, 0);
  object_->Unlock();
  EXPECT_EQ(counters_.destructions, 1);
}

TEST(ShareableRaceTest, ExactlyOneOfManyLastUnlocksReleases) {
  constexpr int kThreads = 4;
  for (int round = 0; round < 200; ++round) {
    Counters counters;
    Counted* object = new Counted(&counters);
    // One reference per thread; the creator's goes to the last thread.
    for (int t = 1; t < kThreads; ++t) object->Lock();
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([object] { object->Unlock(); });
    }
    for (std::thread& thread : threads) thread.join();
    ASSERT_EQ(counters.releases, 1) << "round " << round;
    ASSERT_EQ(counters.countInRelease, 1) << "round " << round;
    ASSERT_EQ(counters.destructions, 1) << "round " << round;
  }
}

// Lock and Unlock stay virtual where callers inline Shareable's own
// definitions: an override is called whatever the static type of the call,
// final class, intermediate class, base or interface, and through the
// library's holders.
class Traced : public Shareable {
 public:
  void Lock() override {
    ++locks;
    Shareable::Lock();
  }
  void Unlock() override {
    ++unlocks;
    Shareable::Unlock();
  }

  int locks = 0;
  int unlocks = 0;
};

class TracedFinal final : public Traced {};

TEST(ShareableOverrideTest, OverridesAreCalledThroughEveryStaticType) {
  TracedFinal* object = new TracedFinal;
  Traced* asTraced = object;
  Shareable* asShareable = object;
  ILockable* asLockable = object;

  object->Lock();
  asTraced->Lock();
  asShareable->Lock();
  asLockable->Lock();
  EXPECT_EQ(object->locks, 4);
  EXPECT_EQ(object->GetRefCount(), 5);
  object->Unlock();
  asTraced->Unlock();
  asShareable->Unlock();
  asLockable->Unlock();
  EXPECT_EQ(object->unlocks, 4);
  EXPECT_EQ(object->GetRefCount(), 1);

  {
    LockScope scope(object);
    const Ref<TracedFinal> ref = Ref<TracedFinal>::Share(object);
    EXPECT_EQ(object->locks, 6);
    EXPECT_EQ(object->GetRefCount(), 3);
  }
  EXPECT_EQ(object->unlocks, 6);
  EXPECT_EQ(object->GetRefCount(), 1);
  object->Unlock();  // the last release deletes it
}

}  // namespace
}  // namespace KelvoBaseLib
