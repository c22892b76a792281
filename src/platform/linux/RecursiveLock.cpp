// SPDX-License-Identifier: Apache-2.0
// The re-entrant lock of the Linux backend: an owner word and a count in
// front of a futex-based mutex. Re-entry costs one relaxed load and an
// increment; an uncontended first Enter one compare-and-swap, and the last
// Leave one exchange. Neither makes a call on the way: the thread's name is
// its kernel id, kept at an offset from the thread pointer (asked for once,
// at the thread's first lock), and the sleeping is out of line.
//
// The owner's name is what the gate can check cheaply. A thread that ends
// while it owns the lock leaves it owned: the next thread has another id,
// so it neither re-enters nor gives back what it never took. A Leave by a
// thread that is not the owner is ignored; counting it would free the lock
// under its owner and wrap the owner's count at its own next Leave.
//
// Memory orderings, the weakest that hold on a weakly ordered processor:
//   - `word` is the mutex. Taking it (the compare-and-swap, the exchange of
//     the slow path) is acquire, giving it back (the exchange in Leave) is
//     release: that pair is what orders the critical sections one after the
//     other. Every change of `word` is a read-modify-write of that one
//     location, so the announcement of a waiter and the Leave that must see
//     it are ordered by the location's modification order alone, and the
//     futex call compares the word with what the waiter expects atomically
//     with going to sleep. Nothing here needs sequential consistency.
//   - `owner` is relaxed throughout. A thread stores its own name only
//     after taking `word` and stores 0 before giving it back; as the only
//     writer of its own name, a thread that reads it knows it owns the lock
//     (coherence of one location, which relaxed accesses keep). The 0
//     stored in Leave precedes the release exchange, so the next owner's
//     acquire orders its own store after that 0: the 0 can never land on
//     top of the next owner's name.
//   - `depth` is plain data of the owner, handed from owner to owner by the
//     same acquire and release.

#include <atomic>
#include <cstdint>
#include <new>

#include "platform/Check.h"
#include "platform/Config.h"
#include "platform/Platform.h"
#include "platform/ThreadSanitizer.h"
#include "platform/linux/Futex.h"
#include "platform/linux/RecursiveLock.h"
#include "platform/linux/ThreadId.h"

namespace KelvoBaseLib {
namespace platform_internal {
namespace {

// Wait word states (the classic three-state futex mutex).
constexpr std::uint32_t kFree = 0;
constexpr std::uint32_t kHeld = 1;
constexpr std::uint32_t kHeldWithWaiters = 2;

inline RecursiveLock* AsLock(void* storage) {
  return static_cast<RecursiveLock*>(storage);
}

// One more ownership by the owner. The count wraps past 2^32; the limit
// callers are held to (kRecursiveLockMaxDepth) lies below, and a checking
// build ends the process at it instead of going past.
inline void Reenter(RecursiveLock* lock) {
  if (KELVOBASELIB_CHECKED) {
    Check(lock->depth < kRecursiveLockMaxDepth,
          "a Gate owned more often at once than its limit of ownerships");
  }
  ++lock->depth;
}

// With TSan in the process, a thread's kept id carries kTsanInProcessBit
// (ThreadId.h) and the owner word holds the id without it. The fast paths'
// comparisons of the two then never match, so the owner's every Enter and
// Leave takes a slow path, and the slow paths tell TSan: the ordinary
// paths pay no test of their own for it.
inline bool TellsTsan(std::uint32_t self) {
  return (self & kTsanInProcessBit) != 0;
}

inline std::uint32_t OwnerName(std::uint32_t self) {
  return self & ~kTsanInProcessBit;
}

// Whether a thread whose kept id failed the fast path's comparison owns the
// lock all the same: in a process with TSan, by the owner word's name.
inline bool OwnsTellingTsan(const RecursiveLock* lock, std::uint32_t self) {
  return TellsTsan(self) &&
         lock->owner.load(std::memory_order_relaxed) == OwnerName(self);
}

// The first ownership, once `word` is taken, by a thread that has kept no
// id yet (it asks for one now) or by any thread while TSan is in the
// process (which then learns that the previous owner's critical section
// came first). Out of line, so that the ordinary path has one test for both.
__attribute__((noinline)) void BecomeOwnerSlowly(RecursiveLock* lock) {
  const std::uint32_t self = CachedThreadId();
  lock->owner.store(OwnerName(self), std::memory_order_relaxed);
  lock->depth = 1;
  if (TellsTsan(self)) TsanAcquireInProcess(lock);
}

// The first ownership, once `word` is taken. kNoThreadId and every id with
// kTsanInProcessBit lie at or above that bit: a thread without an id never
// stores kNoThreadId as the owner, where another such thread would take it
// for its own.
inline void BecomeOwner(RecursiveLock* lock, std::uint32_t self) {
  if (self >= kTsanInProcessBit) {
    BecomeOwnerSlowly(lock);
    return;
  }
  lock->owner.store(self, std::memory_order_relaxed);
  lock->depth = 1;
}

// Sleeps until the lock is ours. No spinning and no yielding first: spinning
// threads pull the lock's cache line away from the owner, and on a busy
// machine a yield gives a whole time slice to other work while the owner
// may be the thread that lost its processor. Out of line, so that the fast
// path of Enter saves no registers for it.
__attribute__((noinline)) void AcquireContended(RecursiveLock* lock) {
  // Where a waiter is announced already, sleep before writing the word: an
  // exchange would only take its cache line from the owner.
  if (lock->word.load(std::memory_order_relaxed) == kHeldWithWaiters) {
    FutexWait(&lock->word, kHeldWithWaiters);
  }
  // Announce a waiter; whoever leaves then wakes one sleeper. A thread that
  // gets the lock this way leaves the word at kHeldWithWaiters, so its Leave
  // wakes the next sleeper, if any, at the cost of one spare wake-up.
  while (lock->word.exchange(kHeldWithWaiters, std::memory_order_acquire) !=
         kFree) {
    FutexWait(&lock->word, kHeldWithWaiters);
  }
}

__attribute__((noinline)) void WakeOneWaiter(RecursiveLock* lock) {
  FutexWake(&lock->word, 1);
}

// The last ownership goes: the name first, so that it is ordered before the
// next owner's (see the top of the file), then the word.
inline void GiveBack(RecursiveLock* lock) {
  lock->owner.store(0, std::memory_order_relaxed);
  if (lock->word.exchange(kFree, std::memory_order_release) ==
      kHeldWithWaiters) {
    WakeOneWaiter(lock);
  }
}

// One ownership goes, by its owner. With TSan in the process, the release
// it is told of comes before the word is free.
inline void LeaveOwned(RecursiveLock* lock, bool tellTsan) {
  if (--lock->depth != 0) return;
  if (tellTsan) TsanReleaseInProcess(lock);
  GiveBack(lock);
}

// A Leave whose kept id is not the owner word: by a thread that does not
// own the lock, which is ignored, or by the owner with TSan in the process.
// Out of line, reached by a tail call.
__attribute__((noinline)) void LeaveSlowly(RecursiveLock* lock,
                                           std::uint32_t self) {
  if (OwnsTellingTsan(lock, self)) LeaveOwned(lock, true);
}

// A try that found the word taken: by another thread, or by this one with
// TSan in the process.
__attribute__((noinline)) bool TryEnterTaken(RecursiveLock* lock,
                                             std::uint32_t self) {
  if (!OwnsTellingTsan(lock, self)) return false;
  Reenter(lock);
  return true;
}

// The first ownership of a thread that found the word taken (or the owner's
// re-entry with TSan in the process): the slow path and the bookkeeping
// after it, so that Enter reaches it by a tail call.
__attribute__((noinline)) void EnterContended(RecursiveLock* lock,
                                              std::uint32_t self) {
  if (OwnsTellingTsan(lock, self)) {
    Reenter(lock);
    return;
  }
  AcquireContended(lock);
  BecomeOwner(lock, self);
}

}  // namespace

// The storage is stated once, in the public header; the lock must fit it.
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
  // A thread that has kept no id (kNoThreadId) never finds itself the
  // owner, and BecomeOwner names it.
  const std::uint32_t self = KeptThreadId();
  RecursiveLock* lock = AsLock(storage);
  if (lock->owner.load(std::memory_order_relaxed) == self) {
    Reenter(lock);
    return;
  }
  std::uint32_t expected = kFree;
  if (!lock->word.compare_exchange_strong(expected, kHeld,
                                          std::memory_order_acquire,
                                          std::memory_order_relaxed)) {
    EnterContended(lock, self);
    return;
  }
  BecomeOwner(lock, self);
}

bool RecursiveLockTryEnter(void* storage) {
  const std::uint32_t self = KeptThreadId();
  RecursiveLock* lock = AsLock(storage);
  if (lock->owner.load(std::memory_order_relaxed) == self) {
    Reenter(lock);
    return true;
  }
  // Strong: a weak compare-and-swap may fail on a free word (LL/SC
  // processors), and a try that needs no waiting must then succeed.
  std::uint32_t expected = kFree;
  if (!lock->word.compare_exchange_strong(expected, kHeld,
                                          std::memory_order_acquire,
                                          std::memory_order_relaxed)) {
    return TryEnterTaken(lock, self);
  }
  BecomeOwner(lock, self);
  return true;
}

void RecursiveLockLeave(void* storage) {
  RecursiveLock* lock = AsLock(storage);
  // Reading its own id here tells a thread that it owns the lock (see the
  // top of the file). A thread that has kept no id has never taken a lock,
  // and kNoThreadId is never an owner.
  const std::uint32_t self = KeptThreadId();
  if (lock->owner.load(std::memory_order_relaxed) != self) {
    LeaveSlowly(lock, self);
    return;
  }
  LeaveOwned(lock, false);
}

}  // namespace platform_internal
}  // namespace KelvoBaseLib
