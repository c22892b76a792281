// The re-entrant lock of the POSIX backend: an owner word and a count in
// front of a futex-based mutex. Re-entry costs one relaxed load and an
// increment; an uncontended first Enter one compare-and-swap.

#include <pthread.h>

#include <atomic>
#include <cstdint>
#include <new>

#include "platform/Platform.h"
#include "platform/posix/Futex.h"

namespace KelvoBaseLib {
namespace platform {
namespace {

// Wait word states (the classic three-state futex mutex).
constexpr std::uint32_t kFree = 0;
constexpr std::uint32_t kHeld = 1;
constexpr std::uint32_t kHeldWithWaiters = 2;

struct RecursiveLock {
  std::atomic<std::uintptr_t> owner;  // pthread_self() of the owner, or 0
  std::atomic<std::uint32_t> word;
  std::uint32_t depth;  // touched only by the owner
};

inline RecursiveLock* AsLock(void* storage) {
  return static_cast<RecursiveLock*>(storage);
}

inline std::uintptr_t CurrentThread() {
  return static_cast<std::uintptr_t>(pthread_self());
}

// Sleeps until the lock is ours. No spinning first: measured with short
// critical sections under contention, spinning threads only slowed the owner
// down by pulling the lock's cache line away from it.
void AcquireContended(RecursiveLock* lock) {
  // Announce a waiter; whoever leaves then wakes one sleeper.
  while (lock->word.exchange(kHeldWithWaiters, std::memory_order_acquire) !=
         kFree) {
    FutexWait(&lock->word, kHeldWithWaiters);
  }
}

}  // namespace

static_assert(sizeof(RecursiveLock) <= kRecursiveLockSize,
              "the lock fits the storage callers provide");
static_assert(alignof(RecursiveLock) <= kRecursiveLockAlignment,
              "the storage callers provide is aligned for the lock");

void RecursiveLockInit(void* storage) {
  RecursiveLock* lock = new (storage) RecursiveLock;
  lock->owner.store(0, std::memory_order_relaxed);
  lock->word.store(kFree, std::memory_order_relaxed);
  lock->depth = 0;
}

void RecursiveLockDestroy(void* storage) { AsLock(storage)->~RecursiveLock(); }

void RecursiveLockEnter(void* storage) {
  RecursiveLock* lock = AsLock(storage);
  const std::uintptr_t self = CurrentThread();
  // Only this thread ever stores its own id, so a relaxed read that sees it
  // proves ownership.
  if (lock->owner.load(std::memory_order_relaxed) == self) {
    ++lock->depth;
    return;
  }
  std::uint32_t expected = kFree;
  if (!lock->word.compare_exchange_strong(expected, kHeld,
                                          std::memory_order_acquire,
                                          std::memory_order_relaxed)) {
    AcquireContended(lock);
  }
  lock->owner.store(self, std::memory_order_relaxed);
  lock->depth = 1;
}

bool RecursiveLockTryEnter(void* storage) {
  RecursiveLock* lock = AsLock(storage);
  const std::uintptr_t self = CurrentThread();
  if (lock->owner.load(std::memory_order_relaxed) == self) {
    ++lock->depth;
    return true;
  }
  std::uint32_t expected = kFree;
  if (!lock->word.compare_exchange_strong(expected, kHeld,
                                          std::memory_order_acquire,
                                          std::memory_order_relaxed)) {
    return false;
  }
  lock->owner.store(self, std::memory_order_relaxed);
  lock->depth = 1;
  return true;
}

void RecursiveLockLeave(void* storage) {
  RecursiveLock* lock = AsLock(storage);
  if (--lock->depth != 0) return;
  lock->owner.store(0, std::memory_order_relaxed);
  if (lock->word.exchange(kFree, std::memory_order_release) ==
      kHeldWithWaiters) {
    FutexWake(&lock->word, 1);
  }
}

}  // namespace platform
}  // namespace KelvoBaseLib
