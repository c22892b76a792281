// SPDX-License-Identifier: Apache-2.0
// The waitable kernel objects of the Linux backend: events and semaphores of
// the library's own, one heap record per handle, and the waits on one or on
// any of several of them.
//
// The record: one 64-bit atomic state word and a FIFO queue of wait nodes.
// The low half of the word holds flags and is also the futex word of the
// record's small lock; the high half is a semaphore's count:
//   - kLocked, kLockSleepers: the lock that guards the queue, and whether a
//     thread sleeps on it (the thread that unlocks then wakes every thread
//     that sleeps on the word, S5);
//   - kQueued: the queue is not empty;
//   - kSignalled: an event is signalled;
//   - kAnnounceSleepers: a signaller sleeps until announced threads queue
//     (the thread that unlocks then wakes every sleeper of the word, S5);
//   - kSpinner: one thread waits on this object alone by spinning on the
//     word, not queued;
//   - kReserved: a Set or Release gave its signal to the spinner; it is in
//     neither kSignalled nor the count, so no other wait can take it;
//   - kPollable: the object has a poll descriptor (P1 to P3);
//   - announced (bits 8 to 31): threads whose first look found nothing while
//     the lock was held, and that have not yet queued.
// A wait is one Waiter on the waiting thread's stack and one WaitNode per
// object: `state` (kGranted, kSleeping) is the thread's futex word; `claim`
// (waits on several objects only) says which object took the wait, or that
// it timed out.
//
// The protocol, step by step (the functions that make each step):
//   W1 First look (FirstLook), one compare-and-swap on the word: takes the
//      object when it is available and its lock free; else, when the lock
//      is free, sets kSpinner for a wait on this object alone that finds
//      nothing queued, nobody announced and no spinner (W4'), or else holds
//      the lock; with the lock held, counts the thread as announced. From
//      that look on the thread is waiting. A look that finds the object
//      available but the lock held does not count: the thread takes the
//      lock (Lock) and looks again under it, and that look counts. A wait with
//      the timeout 0 only looks, under the lock only in that same case (Test,
//      TestUnderLock).
//   W2 Under the lock (Enter): an object that is available is taken in the
//      compare-and-swap that unlocks (after a wait on several objects has
//      claimed itself for it; when another object has already claimed the
//      wait, nothing is taken); otherwise the node is appended, kQueued set
//      and the thread's announcement, if any, withdrawn in that same unlock.
//   W3 A wait on several objects makes W1 and W2 on each in index order, and
//      stops at the first that it takes or that finds it claimed.
//   W4 Queued everywhere, the thread spins on its own `state` as long as the
//      spin policy says (Spin; its figures and decisions are WaitSpin.h's),
//      then sets kSleeping and sleeps on it until its deadline (AwaitGrant).
//      The deadline counts from the first look that did not end the wait.
//   W4' The spinner (SpinOnWord) spins on the word as long. When it sees
//      kReserved it clears kSpinner and kReserved in one fetch_and and has
//      succeeded. When its deadline passes or its spin is spent it takes the
//      lock and decides there: a signal reserved meanwhile is taken as
//      above, in the unlock; at the deadline it clears kSpinner in the
//      unlock and times out; else it enters as W2 (queueing, kSpinner
//      withdrawn in the unlock) and from then on only sleeps, as W4.
//   W5 Timeout (TimeOut): a wait on one object takes the lock and, if its node
//      is still queued, unlinks it (clearing kQueued when the queue empties)
//      and returns TIMEOUT; a node already unlinked was granted. A wait on
//      several objects claims itself kTimedOut; if that fails, it was
//      granted; if it succeeds, it unlinks its queued nodes (Leave). A
//      granted thread waits for kGranted, not for its deadline.
//   W6 Granted by object k (Block): a wait on several objects unlinks its
//      nodes still queued on the others (Leave) and returns k.
//   S1 Set or Release (Signal, SignalThroughLock): with the lock free, nothing
//      queued and nothing announced, one compare-and-swap either reserves
//      the signal for a spinner whose signal is not yet reserved (setting
//      kReserved; a manual-reset event is also signalled), or else signals
//      the word (a semaphore at its maximum refuses). Otherwise under the
//      lock: a spinner whose signal is not yet reserved gets it, kReserved
//      set in the unlock; else pop queued nodes
//      until one whose wait can be claimed for this object (PopClaimed; a
//      node of a wait claimed by another object or by its timeout is dropped
//      on the way, and the signal passes on), unlock (clearing kQueued when
//      the queue empties), then grant that waiter (Grant). With no node to
//      claim and no thread announced, the signal goes into the word in the
//      unlocking compare-and-swap. With threads announced it goes to none of
//      these: the signaller unlocks, sleeps until they have queued
//      (WaitForAnnounced) and starts again. A wait that begins while it
//      sleeps may queue ahead of them and be given the signal: every thread
//      involved is waiting when the signal is handed over, and none that
//      begins after the Set or Release returned can have it.
//   S2 Manual-reset Set (ReleaseAll): under the lock claim every queued node
//      and unlink them all, reserve for a spinner without kReserved in the
//      unlock, grant each claimed one. The event is signalled in that unlock
//      only when no thread is announced; otherwise as S1, the signaller waits
//      for them to queue and releases them too.
//   S3 Reset (ResetEventObject) clears kSignalled and nothing else: a
//      spinner released by a Set stays released (kReserved).
//   S4 Grant: note the granter's processor in the waiter (NoteWaker, for the
//      spin policy only), set kGranted (release), then wake the thread if
//      kSleeping was set. The wake names the address only.
//   S5 Unlock: the compare-and-swap that frees the lock also clears
//      kLockSleepers and kAnnounceSleepers; when it replaced either, it wakes
//      every thread asleep on the word (lockers in Lock, signallers in
//      WaitForAnnounced), never just one: a single wake-up could reach a
//      signaller whose condition still holds and leave a locker asleep with
//      the lock free. A woken thread looks again and, if it must, sets its
//      bit and sleeps again.
//
//   P1 A poll descriptor (PollDescriptorOf): an eventfd made outside the
//      lock, stored under it unless another thread stored one first (the
//      later one is closed), and kPollable set in the unlock, which makes
//      the descriptor readable if the object is available (P3).
//   P2 kPollable turns off every change of availability without the lock:
//      Signal's compare-and-swap and the take of TakeWithoutLock (an
//      automatic-reset event's or a semaphore's; a manual-reset look takes
//      nothing) refuse a word that has it and go through the lock, and
//      Reset, a compare-and-swap that fails once kPollable is set, then
//      clears kSignalled under the lock (ResetUnderLock). FirstLook becomes
//      the spinner only of an object that is not available, and an
//      available pollable object is taken under the lock (Enter).
//   P3 Every unlock of a pollable object first makes the descriptor follow
//      the availability of the word it stores (ReadinessFollower: one
//      write of 1 when it becomes available, one read when it stops being
//      so), with the lock still held, before each try of its swap.
// Invariants (the functions that keep each):
//   I1 With the lock free, kQueued is set exactly when the queue is not
//      empty. (Enter sets it, PopClaimed and Leave callers clear it with the
//      last node, W5's unlink likewise, all in the compare-and-swap that
//      unlocks.)
//   I2 kQueued, a thread announced or a spinner without kReserved implies not
//      signalled and a count of 0. (Enter queues only what is not
//      available; FirstLook announces and sets kSpinner only on what is not
//      available; Signal and ReleaseAll signal the word only in a
//      compare-and-swap that finds nothing queued, nobody announced and no
//      spinner without its reserved signal; SignalThroughLock decides on the
//      word its Lock returned, which I10 keeps true until its unlock.)
//   I3 The signal and the count change only in a compare-and-swap that finds
//      the lock free, or by the lock holder; Reset alone clears kSignalled at
//      any time. So a holder that sees the object available may take it in
//      its unlock. (TakeWithoutLock, Signal, TestUnderLock.)
//   I4 `next`, `prev`, `head` and `tail` are written only under the record's
//      lock (Append, Unlink, and ReleaseAll's list of the nodes it took out).
//      Whether a node is still queued is read from the queue itself, under
//      the lock (Queued), never from the node: a node out of the queue is in
//      no list that Queued walks, so ReleaseAll may link the nodes it took
//      out through their `next`, under the lock, and nothing else writes a
//      node once it is out.
//   I5 A wait's claim changes once, from kUnclaimed, either by a signaller
//      under the lock of the object that claims it, by the waiter for an
//      object it takes under that object's lock, or by the waiter's timeout.
//      A wait on one object needs no claim: its node, unlinked under the
//      lock by whichever comes first, decides between signaller and timeout.
//   I6 A claimed wait is granted exactly once, by its claimer, after the
//      claimer has unlocked. (SignalThroughLock, ReleaseAll.)
//   I7 Each Set or Release is either taken by exactly one wait (a claimed
//      node, the spinner it reserved for, or a wait that takes it from the
//      word), or stays in the word; at most one object satisfies a wait.
//      (PopClaimed, Enter, SpinOnWord.)
//   I8 A signaller touches the record last in the compare-and-swap that
//      unlocks, signals or reserves, and the waiter's memory last in the
//      grant; a spinner returns only once it has cleared its bits;
//      after those it only names addresses in wake-up calls, which never
//      dereference them. A waiter returns only after its grant, or after it
//      has seen its node unlinked under every lock it was queued on.
//      (SignalThroughLock, ReleaseAll, Grant, TimeOut, Leave.) A thread
//      whose wait returned may therefore destroy the objects at once (when
//      no other thread waits on them, as the header requires): a late
//      wake-up may then name memory already reused as another futex word,
//      and is a spurious wake-up there, harmless, since every futex waiter
//      of this library looks at its word again.
//   I9 kReserved implies kSpinner, and only the spinner clears kReserved,
//      which then succeeds. (Signal, SignalThroughLock, ReleaseAll set it;
//      SpinOnWord clears it.)
//   I10 kSpinner is set only with the lock free, and without kReserved it
//      is cleared only by its spinner, under the lock: while any thread holds
//      the lock, kSpinner and kReserved change only by the spinner taking a
//      reserved signal. So a holder that saw a spinner without its signal may
//      reserve for it in its unlock, and one that saw none may signal the
//      word there. (FirstLook, SpinOnWord; SignalThroughLock and ReleaseAll
//      rely on it.)
//   I11 With the lock free, a pollable object's descriptor is readable
//      exactly when the object is available: only lock holders change a
//      pollable object's availability (P2), and each unlock makes the
//      descriptor follow it (P3).
//
// Orderings (each release with the acquire that pairs with it):
//   O1 Signal's compare-and-swap into the word (release) with the take of a
//      look, the CAS of TakeWithoutLock, the acquire load of a manual-reset
//      look or the spinner's fetch_and (acquire): what the signaller wrote
//      before Set or Release is visible to the thread that succeeds.
//   O2 Unlock (release) with Lock and the locking first look (acquire): the
//      queue, and the signal a holder finds, as the last holder left them.
//      A holder's take in its unlock needs no acquire of its own: the signal
//      it takes was seen by its acquiring Lock (I3). Every change of the
//      word is a read-modify-write, so an acquire that reads a later value
//      than a release still pairs with it (a release sequence).
//   O3 Grant's kGranted (release) with the waiter's load of `state`
//      (acquire): the signaller's writes, and the claim, are visible to the
//      granted thread.
//   O4 The claim, the announcement and kSleeping are relaxed: each is decided
//      by the modification order of its one word, and the futex calls
//      compare the word atomically with going to sleep.
//
// Waits never yield: on a busy machine a yield gives away a whole time
// slice. Their spin only pauses the processor and never runs past the
// deadline, and they sleep until an absolute CLOCK_MONOTONIC deadline.
// A change of this protocol changes its model in the same commit; how long
// the waits spin is WaitSpin.h's alone, which the model leaves open.
//
// The steps in the code and in the model (tests/platform/model/
// WaitProtocol.pml, whose inlines are named after these functions):
//   step  here                                    model
//   W1    FirstLook; Test, TestUnderLock          Block's FirstLook; Test
//   W2    Enter                                   Block's Enter
//   W3    Block, its loop over the objects        Block's loop
//   W4    AwaitGrant, Spin, SpinUntil             AwaitGrant
//   W4'   SpinOnWord                              SpinOnWord
//   W5    TimeOut, Leave                          Block's TimeOut; Leave
//   W6    Block after AwaitGrant, Leave           Block's W6; Leave
//   S1    Signal, SignalThroughLock, PopClaimed   Signal; PopClaimed
//   S2    ReleaseAll                              Signal's ReleaseAll
//   S3    ResetEventObject                        Reset
//   S4    Grant                                   Grant
//   S5    Unlock, AwaitWordChange (Lock,          each unlocking CAS with
//         WaitForAnnounced)                       WakeLock; Lock;
//                                                 WaitForAnnounced
// I1 to I10 are checked by the model where it cites them, and in checking
// builds at every unlock (I1, I2, I9, I10: CheckUnlock).

#include <errno.h>
#include <sys/eventfd.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <cstdint>
#include <new>

#include "platform/Check.h"
#include "platform/Config.h"
#include "platform/Platform.h"
#include "platform/linux/Clock.h"
#include "platform/linux/Futex.h"
#include "platform/linux/WaitSpin.h"

namespace KelvoBaseLib {
namespace platform_internal {
namespace {

// What the waits return for a timeout or a failure (Win32's timeout value;
// callers only compare with kWaitSignalled and the indices above it).
constexpr std::uint32_t kWaitNotSignalled = 0x102;

enum class Kind : std::uint32_t {
  kAutoResetEvent,
  kManualResetEvent,
  kSemaphore
};

// The state word.
constexpr std::uint64_t kLocked = 1;
constexpr std::uint64_t kLockSleepers = 2;
constexpr std::uint64_t kQueued = 4;
constexpr std::uint64_t kSignalled = 8;
constexpr std::uint64_t kAnnounceSleepers = 16;
constexpr std::uint64_t kSpinner = 32;
constexpr std::uint64_t kReserved = 64;
constexpr std::uint64_t kPollable = 128;
constexpr std::uint64_t kAnnouncedUnit = std::uint64_t{1} << 8;
constexpr std::uint64_t kAnnouncedMask = 0xFFFFFF00u;
constexpr std::uint64_t kCountUnit = std::uint64_t{1} << 32;

// A waiter's `state`.
constexpr std::uint32_t kGranted = 1;
constexpr std::uint32_t kSleeping = 2;
// A waiter's `claim`: unclaimed, timed out, or 1 + the index of the object
// that took the wait.
constexpr std::uint32_t kUnclaimed = 0;
constexpr std::uint32_t kTimedOut = 0xFFFFFFFFu;

// One wait, on the waiting thread's stack (in a WaitRecord).
struct Waiter {
  std::atomic<std::uint32_t> state;
  std::atomic<std::uint32_t> claim;
  std::uint32_t count;  // objects waited on
  WakerNote waker;      // for the spin's length; written before kGranted
};

// The wait's place in one object's queue. `next` and `prev` belong to the
// holder of that object's lock.
struct WaitNode {
  WaitNode* next;
  WaitNode* prev;
  Waiter* waiter;
  std::uint32_t index;  // of the object in the wait's list
};

// A wait on up to `N` objects. Lines of its own, the waiter and its first
// node on one: a signaller that releases a wait on one object touches that
// one line of it. The thread spins on `state`, which only its granter
// writes; but once a second waiter queues behind or before this one on an
// object, Append and Unlink write the first node's links on the same line,
// each such write taking the line from the spinning thread once (a few
// per hand-off at most, measured as no cost in the benchmarks' queues).
template <std::uint32_t N>
struct alignas(64) WaitRecord {
  Waiter waiter;
  WaitNode nodes[N];
};

// A line of its own. Objects made one after the other (a ping-pong's two
// events, a pipeline's two semaphores) would otherwise share one, and the
// thread that spins on one of them would lose the line to every Set of the
// other: a pinned ping-pong over two events that the allocator had put on
// one line took 267 ns a round trip here, against 168-177 ns over two on
// lines of their own.
struct alignas(64) KernelObject {
  std::atomic<std::uint64_t> word;
  Kind kind;
  std::uint32_t maximum;  // semaphores only
  WaitNode* head;         // guarded by the lock
  WaitNode* tail;
  // The eventfd that polls readable while the object is available, or -1;
  // stored once, under the lock, in the unlock that sets kPollable (P1).
  std::atomic<int> pollDescriptor;
};

static_assert(std::atomic<std::uint64_t>::is_always_lock_free,
              "the state word is a plain 64-bit word on every target");
#if !KELVOBASELIB_LITTLE_ENDIAN
#error \
    "the lock's futex word is the low half of the state word, first in memory"
#endif

inline std::uint32_t Low(std::uint64_t word) {
  return static_cast<std::uint32_t>(word);
}
inline std::uint32_t Count(std::uint64_t word) {
  return static_cast<std::uint32_t>(word >> 32);
}
inline bool Announced(std::uint64_t word) {
  return (word & kAnnouncedMask) != 0;
}
inline std::uint64_t Unlocked(std::uint64_t word) {
  return word & ~(kLocked | kLockSleepers | kAnnounceSleepers);
}

// The low half of the state word, for the kernel's futex calls; our own code
// always goes through the 64-bit atomic.
inline std::atomic<std::uint32_t>* LockFutex(KernelObject* object) {
  return reinterpret_cast<std::atomic<std::uint32_t>*>(&object->word);
}

inline KernelObject* AsObject(KernelHandle handle) {
  return static_cast<KernelObject*>(handle);
}

inline void CpuRelax() {
#if KELVOBASELIB_PROCESSOR_X86
  __asm__ __volatile__("pause" ::: "memory");
#elif KELVOBASELIB_PROCESSOR_AARCH64
  __asm__ __volatile__("yield" ::: "memory");
#endif
}

std::atomic<WaitingHook> waitingHook{nullptr};

// Where a blocking wait has just begun to count as waiting.
inline void RunWaitingHook() {
  const WaitingHook hook = waitingHook.load(std::memory_order_relaxed);
  if (hook != nullptr) hook();
}

// Whether a wait on an object in state `word` succeeds now.
inline bool Available(Kind kind, std::uint64_t word) {
  return kind == Kind::kSemaphore ? Count(word) != 0 : (word & kSignalled) != 0;
}

// The word once a wait has taken what it found: the signal of an
// automatic-reset event, one count of a semaphore, nothing of a manual-reset
// event.
inline std::uint64_t Taken(Kind kind, std::uint64_t word) {
  switch (kind) {
    case Kind::kAutoResetEvent:
      return word & ~kSignalled;
    case Kind::kManualResetEvent:
      return word;
    case Kind::kSemaphore:
      return word - kCountUnit;
  }
  return word;
}

// The word with one more signal.
inline std::uint64_t Signalled(Kind kind, std::uint64_t word) {
  return kind == Kind::kSemaphore ? word + kCountUnit : word | kSignalled;
}

// Whether the word has a spinner whose signal is not yet reserved.
inline bool UnreservedSpinner(std::uint64_t word) {
  return (word & (kSpinner | kReserved)) == kSpinner;
}

// The word once a Set or Release has reserved its signal for the spinner.
// A manual-reset event is also signalled, as its Set leaves it.
inline std::uint64_t Reserved(Kind kind, std::uint64_t word) {
  return kind == Kind::kManualResetEvent ? word | kReserved | kSignalled
                                         : word | kReserved;
}

// Takes the object without the lock, while the lock is free (I3); `word`
// holds the value last seen. A manual-reset event has nothing to take: the
// acquire is a second load, only when the relaxed one found it set.
inline bool TakeWithoutLock(KernelObject* object, Kind kind,
                            std::uint64_t& word) {
  while (Available(kind, word)) {
    if (kind == Kind::kManualResetEvent) {
      word = object->word.load(std::memory_order_acquire);
      if (Available(kind, word)) return true;
      continue;
    }
    // A pollable object's readiness follows its availability under the
    // lock (P2).
    if ((word & (kLocked | kPollable)) != 0) return false;
    if (object->word.compare_exchange_weak(word, Taken(kind, word),
                                           std::memory_order_acquire,
                                           std::memory_order_relaxed)) {
      return true;
    }
  }
  return false;
}

// One step of a wait for the object's word to change, where S5's "wake
// everyone" is relied on: a pause while `spins` lasts (kWordSpins), else
// `sleeper` (kLockSleepers or kAnnounceSleepers) set in the word and a
// sleep until the unlock that replaces it wakes every sleeper of the word.
// `word` is the word as last seen, and as seen again after the step. True
// when the thread slept.
inline bool AwaitWordChange(KernelObject* object, std::uint64_t& word,
                            std::uint64_t sleeper, int& spins) {
  if (spins < kWordSpins) {
    ++spins;
    CpuRelax();
    word = object->word.load(std::memory_order_relaxed);
    return false;
  }
  if ((word & sleeper) == 0 &&
      !object->word.compare_exchange_weak(word, word | sleeper,
                                          std::memory_order_relaxed,
                                          std::memory_order_relaxed)) {
    return false;
  }
  FutexWait(LockFutex(object), Low(word | sleeper));
  word = object->word.load(std::memory_order_relaxed);
  return true;
}

// The lock that guards the queue. Returns the word as it stands with the
// lock held. Acquire: the queue as the last holder left it is visible.
std::uint64_t Lock(KernelObject* object) {
  std::uint64_t word = object->word.load(std::memory_order_relaxed);
  // A thread that has slept takes the lock marked as slept on, since it
  // cannot tell whether others still sleep; the marks cost one spare wake.
  std::uint64_t mark = 0;
  int spins = 0;
  for (;;) {
    if ((word & kLocked) == 0) {
      if (object->word.compare_exchange_weak(word, word | kLocked | mark,
                                             std::memory_order_acquire,
                                             std::memory_order_relaxed)) {
        return word | kLocked | mark;
      }
      continue;
    }
    if (AwaitWordChange(object, word, kLockSleepers, spins)) {
      mark = kLockSleepers;
    }
  }
}

// A checking build's look at what an unlock left, `next`, where it replaced
// the holder's `word`: the invariants that the word and the queue show
// there. `queueEmpty` and `kind` are read before the unlock, while the
// holder still owns the queue; after it the record may be gone (I8).
void CheckUnlock(Kind kind, bool queueEmpty, std::uint64_t word,
                 std::uint64_t next) {
  Check(((next & kQueued) != 0) != queueEmpty,
        "I1: kQueued is set exactly when the queue is not empty");
  const bool waiting =
      (next & kQueued) != 0 || Announced(next) || UnreservedSpinner(next);
  Check(!waiting || !Available(kind, next),
        "I2: an object with waiters queued, announced or spinning is not "
        "available");
  Check((next & kReserved) == 0 || (next & kSpinner) != 0,
        "I9: kReserved only beside kSpinner");
  Check((next & kSpinner) == 0 || (word & kSpinner) != 0,
        "I10: no lock holder sets kSpinner");
}

// The poll descriptor made readable (an eventfd whose count is above 0) or
// not. Writing 1 to a count of 0 and reading the count back to 0 cannot
// block or fail on an eventfd of our own; what the calls return is not
// needed.
void MakeReadable(int descriptor) {
  const std::uint64_t one = 1;
  if (write(descriptor, &one, sizeof one) < 0) return;
}
void MakeUnreadable(int descriptor) {
  std::uint64_t count = 0;
  if (read(descriptor, &count, sizeof count) < 0) return;
}

// The poll descriptor of a pollable object during its unlock (P3): with
// the lock still held, before each try of the unlocking swap, it follows the
// availability of the word that try would store. A try can fail and the
// next one store another availability: a thread that announced itself
// meanwhile keeps a signal out of the word.
class ReadinessFollower {
 public:
  // `word` is the holder's; the descriptor is as readable as that word is
  // available (I11), or not readable while kPollable is not yet set.
  ReadinessFollower(const KernelObject* object, std::uint64_t word)
      : kind_(object->kind),
        descriptor_(object->pollDescriptor.load(std::memory_order_relaxed)),
        readable_((word & kPollable) != 0 && Available(kind_, word)) {}
  void Follow(std::uint64_t next) {
    if (Available(kind_, next) == readable_) return;
    readable_ = !readable_;
    if (readable_) {
      MakeReadable(descriptor_);
    } else {
      MakeUnreadable(descriptor_);
    }
  }

 private:
  Kind kind_;
  int descriptor_;
  bool readable_;
};

// The unlocking swap of a pollable object, out of line so that the waits
// of the others carry none of it: before each try, with the lock still
// held, the descriptor follows the availability of the word that try would
// store (P3). Returns the word stored; `word` becomes the one it replaced.
template <typename Change>
__attribute__((noinline)) std::uint64_t SwapUnlockingPollable(
    KernelObject* object, std::uint64_t& word, std::uint64_t next,
    Change change) {
  ReadinessFollower readiness(object, word);
  for (;;) {
    readiness.Follow(next);
    if (object->word.compare_exchange_weak(
            word, next, std::memory_order_release, std::memory_order_relaxed)) {
      return next;
    }
    next = Unlocked(change(word));
  }
}

// Gives the lock back, applying `change` to the word in the same
// compare-and-swap, and returns the word that the swap replaced. Release:
// the queue and whatever the change publishes are visible to the next
// holder and to the thread that takes the signal. After this the record may
// be gone; only its address is used again, to wake the threads that sleep
// on the lock.
template <typename Change>
std::uint64_t Unlock(KernelObject* object, std::uint64_t word, Change change) {
  const bool queueEmpty = KELVOBASELIB_CHECKED && object->head == nullptr;
  const Kind kind = KELVOBASELIB_CHECKED ? object->kind : Kind::kSemaphore;
  std::uint64_t next = Unlocked(change(word));
  if ((next & kPollable) == 0) {
    // Only a holder sets kPollable, so no retry finds it.
    while (!object->word.compare_exchange_weak(
        word, next, std::memory_order_release, std::memory_order_relaxed)) {
      next = Unlocked(change(word));
    }
  } else {
    next = SwapUnlockingPollable(object, word, next, change);
  }
  if (KELVOBASELIB_CHECKED) CheckUnlock(kind, queueEmpty, word, next);
  // Every sleeper of the word: lockers and signallers waiting for announced
  // threads sleep on the same word, and one wake-up that reached a signaller
  // whose condition still holds would leave a locker asleep with the lock
  // free. Sleepers on the lock are rare (its holders keep it a few dozen
  // instructions); the ones that lose the race sleep again.
  if ((word & (kLockSleepers | kAnnounceSleepers)) != 0) {
    FutexWake(LockFutex(object), INT_MAX);
  }
  return word;
}

inline std::uint64_t Unchanged(std::uint64_t word) { return word; }

// The change of an unlock after the queue lost nodes: kQueued follows it.
struct QueueFlag {
  bool empty;
  std::uint64_t operator()(std::uint64_t word) const {
    return empty ? word & ~kQueued : word;
  }
};

void Append(KernelObject* object, WaitNode* node) {
  node->next = nullptr;
  node->prev = object->tail;
  if (object->tail != nullptr) {
    object->tail->next = node;
  } else {
    object->head = node;
  }
  object->tail = node;
}

void Unlink(KernelObject* object, WaitNode* node) {
  if (node->prev != nullptr) {
    node->prev->next = node->next;
  } else {
    object->head = node->next;
  }
  if (node->next != nullptr) {
    node->next->prev = node->prev;
  } else {
    object->tail = node->prev;
  }
}

// Whether `node` is in the object's queue, under its lock. It walks the
// queue and reads nothing of `node` itself: a signaller that takes a node
// out then writes nothing into it but, in ReleaseAll, its `next` (I4), so
// that a wait on one object has it write one line of the waiter, in the
// grant. The waiter asks only when it times out or leaves the other queues
// of a wait for any.
bool Queued(const KernelObject* object, const WaitNode* node) {
  for (const WaitNode* queued = object->head; queued != nullptr;
       queued = queued->next) {
    if (queued == node) return true;
  }
  return false;
}

// Claims the wait of a node taken out of the queue for its object (I5).
bool Claim(WaitNode* node) {
  Waiter* waiter = node->waiter;
  if (waiter->count == 1) return true;
  std::uint32_t expected = kUnclaimed;
  return waiter->claim.compare_exchange_strong(expected, node->index + 1,
                                               std::memory_order_relaxed);
}

// Under the lock: unlinks queued nodes until one whose wait it claims; the
// others belong to waits already claimed elsewhere or timed out, and their
// threads unlink nothing more here. Null when no node was claimed.
WaitNode* PopClaimed(KernelObject* object) {
  for (WaitNode* node = object->head; node != nullptr; node = object->head) {
    Unlink(object, node);
    if (Claim(node)) return node;
  }
  return nullptr;
}

// What the calling thread's spins have taught it (WaitSpin.h).
// initial-exec, as ThreadId.h says why.
thread_local SpinHistory tSpinHistory
    __attribute__((tls_model("initial-exec")));

// Releases a claimed wait. Release: what the signaller wrote before Set or
// Release is visible to the thread. After the swap the waiter may be gone;
// the wake-up only names its address.
void Grant(Waiter* waiter) {
  std::atomic<std::uint32_t>* state = &waiter->state;
  NoteWaker(waiter->waker);
  if ((state->fetch_or(kGranted, std::memory_order_release) & kSleeping) != 0) {
    FutexWake(state, 1);
    WokeSleeper(tSpinHistory);
  }
}

// A signaller that found nobody queued to take its signal while threads are
// announced: they looked before it and the signal is theirs, so it sleeps
// until they have queued. They hold the lock a few dozen instructions, and
// their unlock wakes it (kAnnounceSleepers).
void WaitForAnnounced(KernelObject* object) {
  std::uint64_t word = object->word.load(std::memory_order_relaxed);
  int spins = 0;
  while (Announced(word) && (word & kQueued) == 0) {
    AwaitWordChange(object, word, kAnnounceSleepers, spins);
  }
}

// A manual-reset Set under the lock (S2). True when the event is now set;
// false when announced threads have still to queue.
bool ReleaseAll(KernelObject* object, std::uint64_t word) {
  WaitNode* released = nullptr;  // linked through `next`, ours until granted
  while (WaitNode* node = PopClaimed(object)) {
    node->next = released;
    released = node;
  }
  const std::uint64_t before = Unlock(object, word, [](std::uint64_t now) {
    if (UnreservedSpinner(now)) now |= kReserved;
    return Announced(now) ? now & ~kQueued : (now & ~kQueued) | kSignalled;
  });
  while (released != nullptr) {
    WaitNode* next = released->next;  // read before the node may go
    Grant(released->waiter);
    released = next;
  }
  return !Announced(before);
}

// Set and Release through the lock (S1, S2), when threads are queued or
// announced or the lock is held. False only when a semaphore is at its
// maximum.
__attribute__((noinline)) bool SignalThroughLock(KernelObject* object,
                                                 Kind kind) {
  const std::uint32_t maximum = object->maximum;
  for (;;) {
    std::uint64_t word = Lock(object);
    if (kind == Kind::kManualResetEvent) {
      if (ReleaseAll(object, word)) return true;
    } else if (UnreservedSpinner(word)) {
      // The spinner cannot leave while the lock is held without a reserved
      // signal (I10), so what the lock showed still holds.
      Unlock(object, word,
             [kind](std::uint64_t now) { return Reserved(kind, now); });
      return true;
    } else if (WaitNode* node = PopClaimed(object)) {
      Waiter* waiter = node->waiter;
      Unlock(object, word, QueueFlag{object->head == nullptr});
      Grant(waiter);
      return true;
    } else if (kind == Kind::kSemaphore && Count(word) >= maximum) {
      // Only with nothing queued or announced (I2), as no count is 0.
      Unlock(object, word, QueueFlag{true});
      return false;
    } else if (!Announced(Unlock(object, word, [kind](std::uint64_t now) {
                 return Announced(now) ? now & ~kQueued
                                       : Signalled(kind, now) & ~kQueued;
               }))) {
      return true;
    }
    WaitForAnnounced(object);
  }
}

// Set and Release (S1). False only when a semaphore is at its maximum.
inline bool Signal(KernelObject* object, Kind kind) {
  // The first compare-and-swap expects the word as a Set or Release most
  // often finds it (nothing pending; a manual-reset event set already)
  // instead of loading it. Where a spinner's processor holds the line, a
  // load and then a compare-and-swap move it twice, shared and then owned;
  // a compare-and-swap that fails takes it owned at once and brings the
  // word for the next try. Either way each try is one atomic step on the
  // word as it stands.
  std::uint64_t word = kind == Kind::kManualResetEvent ? kSignalled : 0;
  while ((word & (kLocked | kQueued | kAnnouncedMask | kPollable)) == 0) {
    if (UnreservedSpinner(word)) {
      // The spinner was waiting before this Set or Release: the signal is
      // its own, out of reach of any later wait.
      if (object->word.compare_exchange_weak(word, Reserved(kind, word),
                                             std::memory_order_release,
                                             std::memory_order_relaxed)) {
        return true;
      }
      continue;
    }
    if (kind == Kind::kSemaphore && Count(word) >= object->maximum) {
      return false;
    }
    // Release even when the event is set already: the thread that takes
    // the signal then also sees what was written before this Set.
    if (object->word.compare_exchange_weak(word, Signalled(kind, word),
                                           std::memory_order_release,
                                           std::memory_order_relaxed)) {
      return true;
    }
  }
  return SignalThroughLock(object, kind);
}

enum class Look { kTaken, kSpinning, kLocked, kAnnounced, kBusy };

// W1: the first look of a blocking wait. `word` is the word as the look
// left it. A wait on several objects takes nothing here once it may have
// been claimed (`mayTake` false): it takes under the lock, after its claim.
// A wait on this object alone (`maySpin`) that finds nothing, nobody else
// waiting and the lock free becomes the object's spinner.
Look FirstLook(KernelObject* object, Kind kind, bool mayTake, bool maySpin,
               std::uint64_t& word) {
  word = object->word.load(std::memory_order_relaxed);
  for (;;) {
    if (Available(kind, word)) {
      if (mayTake && TakeWithoutLock(object, kind, word)) return Look::kTaken;
      if ((word & kLocked) != 0 && Available(kind, word)) return Look::kBusy;
      if (!Available(kind, word)) continue;
    }
    // An object still available here has its lock free and its take was
    // refused (a wait on several objects, a pollable object): it is taken
    // under the lock, never spun on.
    Look look;
    std::uint64_t next;
    if ((word & kLocked) != 0) {
      look = Look::kAnnounced;
      next = word + kAnnouncedUnit;
    } else if (maySpin && !Available(kind, word) &&
               (word & (kQueued | kSpinner | kAnnouncedMask)) == 0) {
      look = Look::kSpinning;
      next = word | kSpinner;
    } else {
      look = Look::kLocked;
      next = word | kLocked;
    }
    if (object->word.compare_exchange_weak(
            word, next, std::memory_order_acquire, std::memory_order_relaxed)) {
      word = next;
      return look;
    }
  }
}

enum class Entry { kTook, kQueued, kClaimedElsewhere };

// W2, with the lock held (`word`): takes the object if it is available, else
// queues the node; gives the lock back with the thread's announcement or its
// spinner bit (`announcement`), if any, withdrawn either way.
Entry Enter(KernelObject* object, Kind kind, WaitNode* node,
            std::uint64_t announcement, std::uint64_t word) {
  if (Available(kind, word)) {
    Waiter* waiter = node->waiter;
    std::uint32_t expected = kUnclaimed;
    if (waiter->count > 1 &&
        !waiter->claim.compare_exchange_strong(expected, node->index + 1,
                                               std::memory_order_relaxed)) {
      Unlock(object, word,
             [announcement](std::uint64_t now) { return now - announcement; });
      return Entry::kClaimedElsewhere;
    }
    Unlock(object, word, [kind, announcement](std::uint64_t now) {
      return Taken(kind, now) - announcement;
    });
    return Entry::kTook;
  }
  Append(object, node);
  Unlock(object, word, [announcement](std::uint64_t now) {
    return (now | kQueued) - announcement;
  });
  return Entry::kQueued;
}

// A test (the timeout 0) that found the object available with its lock
// held: looks again under the lock.
__attribute__((noinline)) bool TestUnderLock(KernelObject* object, Kind kind) {
  const std::uint64_t word = Lock(object);
  if (!Available(kind, word)) {
    Unlock(object, word, Unchanged);
    return false;
  }
  Unlock(object, word, [kind](std::uint64_t now) { return Taken(kind, now); });
  return true;
}

// The timeout 0: takes the object if it is available.
inline bool Test(KernelObject* object, Kind kind) {
  std::uint64_t word = object->word.load(std::memory_order_relaxed);
  if (TakeWithoutLock(object, kind, word)) return true;
  return Available(kind, word) && TestUnderLock(object, kind);
}

// W5, W6: takes out of their queues the nodes of objects[0..entered) that
// are still queued, except the one of `kept`.
void Leave(KernelObject* const* objects, WaitNode* nodes, std::uint32_t entered,
           std::uint32_t kept) {
  for (std::uint32_t i = 0; i < entered; ++i) {
    if (i == kept) continue;
    KernelObject* object = objects[i];
    const std::uint64_t word = Lock(object);
    if (Queued(object, &nodes[i])) {
      Unlink(object, &nodes[i]);
      Unlock(object, word, QueueFlag{object->head == nullptr});
    } else {
      Unlock(object, word, Unchanged);
    }
  }
}

// Spins until `done()` holds (kDone), the deadline passes (kDeadline) or
// it has spun `spinNs` (kSpent), whichever comes first; `spunNs` is how
// long it had spun at its last look at the clock. It only pauses the
// processor, and reads the clock first after kPausesPerClockRead pauses.
template <typename Done>
SpinEnd SpinUntil(Done done, const struct timespec* deadline,
                  std::int64_t spinNs, std::int64_t& spunNs) {
  struct timespec start = timespec();
  spunNs = 0;
  for (bool first = true;; first = false) {
    for (int i = 0; i < kPausesPerClockRead; ++i) {
      if (done()) return SpinEnd::kDone;
      CpuRelax();
    }
    const struct timespec now = MonotonicNow();
    if (deadline != nullptr && Between(now, *deadline) <= 0) {
      return SpinEnd::kDeadline;
    }
    if (first) {
      start = now;
    } else {
      spunNs = Between(start, now);
      if (spunNs >= spinNs) return SpinEnd::kSpent;
    }
  }
}

// The spin of a blocking wait (W4, W4'): as long as the calling thread's
// history says (WaitSpin.h), which then learns how it ended.
template <typename Done>
SpinEnd Spin(Done done, const struct timespec* deadline) {
  SpinHistory& history = tSpinHistory;
  const SpinPlan plan = PlanSpin(history);
  std::int64_t spunNs = 0;
  const SpinEnd end = SpinUntil(done, deadline, plan.ns, spunNs);
  EndSpin(history, plan, end, spunNs);
  return end;
}

enum class Spun { kTook, kTimedOut, kQueued };

// W4' for the object's spinner: spins on the word until a signal is
// reserved for it, then takes it; when its deadline passes or its spin is
// spent it decides under the lock, where nothing else can clear its bit
// (I10): it takes a signal reserved meanwhile, gives up its bit and times
// out, or queues its node as any waiter (Enter) and then only sleeps.
Spun SpinOnWord(KernelObject* object, Kind kind, WaitNode* node,
                const struct timespec* deadline) {
  const SpinEnd end = Spin(
      [object] {
        return (object->word.load(std::memory_order_relaxed) & kReserved) != 0;
      },
      deadline);
  if (end == SpinEnd::kDone) {
    // Only the spinner clears these bits once its signal is reserved (I9);
    // acquire pairs with the release of the Set or Release that reserved.
    object->word.fetch_and(~(kSpinner | kReserved), std::memory_order_acquire);
    return Spun::kTook;
  }
  const std::uint64_t word = Lock(object);
  if ((word & kReserved) != 0) {
    Unlock(object, word,
           [](std::uint64_t now) { return now & ~(kSpinner | kReserved); });
    return Spun::kTook;
  }
  if (end == SpinEnd::kDeadline) {
    Unlock(object, word, [](std::uint64_t now) { return now & ~kSpinner; });
    return Spun::kTimedOut;
  }
  return Enter(object, kind, node, kSpinner, word) == Entry::kTook
             ? Spun::kTook
             : Spun::kQueued;
}

// W4: true once granted; false when the deadline passed first (never with
// `deadline` null). A waiter that spun on the word already (`spin` false)
// only sleeps.
bool AwaitGrant(Waiter* waiter, const struct timespec* deadline, bool spin) {
  std::atomic<std::uint32_t>& state = waiter->state;
  if (spin) {
    const SpinEnd end = Spin(
        [&state] {
          return (state.load(std::memory_order_acquire) & kGranted) != 0;
        },
        deadline);
    if (end == SpinEnd::kDone) return true;
    if (end == SpinEnd::kDeadline) return false;
  }
  for (;;) {
    std::uint32_t seen = state.load(std::memory_order_acquire);
    if ((seen & kGranted) != 0) {
      // Acquire: the granter's note is visible.
      if ((seen & kSleeping) != 0) {
        WokeAfterSleep(tSpinHistory, OnWakersProcessor(waiter->waker));
      }
      return true;
    }
    if (deadline != nullptr && Between(MonotonicNow(), *deadline) <= 0) {
      return false;
    }
    if ((seen & kSleeping) == 0 &&
        !state.compare_exchange_weak(seen, seen | kSleeping,
                                     std::memory_order_relaxed,
                                     std::memory_order_relaxed)) {
      continue;
    }
    // Returns at once when granted meanwhile, when woken, when interrupted,
    // or at the deadline; we look again each time.
    FutexWait(&state, seen | kSleeping, deadline);
  }
}

// W5: true when the wait timed out and has left every queue; false when a
// signaller claimed it first, and its grant is on the way.
bool TimeOut(KernelObject* const* objects, WaitNode* nodes,
             std::uint32_t entered, Waiter* waiter) {
  if (waiter->count == 1) {
    KernelObject* object = objects[0];
    const std::uint64_t word = Lock(object);
    const bool queued = Queued(object, &nodes[0]);
    if (queued) Unlink(object, &nodes[0]);
    Unlock(object, word, QueueFlag{queued && object->head == nullptr});
    return queued;
  }
  std::uint32_t expected = kUnclaimed;
  if (!waiter->claim.compare_exchange_strong(expected, kTimedOut,
                                             std::memory_order_relaxed)) {
    return false;
  }
  Leave(objects, nodes, entered, waiter->count);
  return true;
}

// A blocking wait on `count` objects (W1 to W6); `record` has a node for
// each. Returns kWaitSignalled + the index of the object taken.
template <std::uint32_t N>
std::uint32_t Block(KernelObject* const* objects, std::uint32_t count,
                    WaitRecord<N>& record, std::uint32_t timeoutMs) {
  Waiter& waiter = record.waiter;
  WaitNode* nodes = record.nodes;
  waiter.state.store(0, std::memory_order_relaxed);
  waiter.claim.store(kUnclaimed, std::memory_order_relaxed);
  waiter.count = count;
  const bool timed = timeoutMs != kWaitForever;
  struct timespec deadline = timespec();
  std::uint32_t entered = 0;  // objects[0..entered) hold a node
  bool claimed = false;       // by an earlier object, while entering
  bool spinning = true;       // false once the wait spun as the spinner
  for (; entered < count; ++entered) {
    KernelObject* object = objects[entered];
    const Kind kind = object->kind;
    WaitNode* node = &nodes[entered];
    node->waiter = &waiter;
    node->index = entered;
    std::uint64_t word;
    const Look look = FirstLook(object, kind, entered == 0, count == 1, word);
    if (look == Look::kTaken) return kWaitSignalled;
    // From the first look that did not end the wait, before any sleep on a
    // lock.
    if (entered == 0 && timed) deadline = DeadlineAfter(timeoutMs);
    if (look == Look::kSpinning) {
      RunWaitingHook();
      const Spun spun =
          SpinOnWord(object, kind, node, timed ? &deadline : nullptr);
      if (spun == Spun::kTook) return kWaitSignalled;
      if (spun == Spun::kTimedOut) return kWaitNotSignalled;
      spinning = false;
      entered = 1;
      break;
    }
    if (look != Look::kLocked) word = Lock(object);
    const Entry entry =
        Enter(object, kind, node, look == Look::kAnnounced ? kAnnouncedUnit : 0,
              word);
    if (entry == Entry::kTook) {
      Leave(objects, nodes, entered, count);
      return kWaitSignalled + entered;
    }
    if (entry == Entry::kClaimedElsewhere) {
      claimed = true;
      break;
    }
  }
  if (spinning) RunWaitingHook();

  bool granted = false;
  if (!claimed) {
    granted = AwaitGrant(&waiter, timed ? &deadline : nullptr, spinning);
    if (!granted && TimeOut(objects, nodes, entered, &waiter)) {
      return kWaitNotSignalled;
    }
  }
  if (!granted) (void)AwaitGrant(&waiter, nullptr, true);
  if (count == 1) return kWaitSignalled;
  const std::uint32_t index = waiter.claim.load(std::memory_order_relaxed) - 1;
  Leave(objects, nodes, entered, index);
  return kWaitSignalled + index;
}

// The blocking wait on one object, out of line: its 64-byte aligned record
// and saved registers would otherwise be the frame of every test too.
__attribute__((noinline)) std::uint32_t BlockOnOne(KernelObject* object,
                                                   std::uint32_t timeoutMs) {
  WaitRecord<1> record;
  return Block(&object, 1, record, timeoutMs);
}

// Reset of a pollable event, whose readiness follows under the lock.
__attribute__((noinline)) void ResetUnderLock(KernelObject* object) {
  const std::uint64_t word = Lock(object);
  Unlock(object, word, [](std::uint64_t now) { return now & ~kSignalled; });
}

KernelHandle Create(Kind kind, std::uint32_t count, std::uint32_t maximum) {
  KernelObject* object = new (std::nothrow) KernelObject;
  if (object == nullptr) return nullptr;
  object->word.store(std::uint64_t{count} << 32, std::memory_order_relaxed);
  object->kind = kind;
  object->maximum = maximum;
  object->head = nullptr;
  object->tail = nullptr;
  object->pollDescriptor.store(-1, std::memory_order_relaxed);
  return object;
}

}  // namespace

KernelHandle CreateEventObject(bool manualReset) {
  return Create(manualReset ? Kind::kManualResetEvent : Kind::kAutoResetEvent,
                0, 0);
}

KernelHandle CreateSemaphoreObject(std::int32_t initialCount,
                                   std::int32_t maximumCount) {
  if (maximumCount < 1 || initialCount < 0 || initialCount > maximumCount) {
    return nullptr;
  }
  return Create(Kind::kSemaphore, static_cast<std::uint32_t>(initialCount),
                static_cast<std::uint32_t>(maximumCount));
}

bool SetEventObject(KernelHandle handle) {
  KernelObject* object = AsObject(handle);
  if (object == nullptr || object->kind == Kind::kSemaphore) return false;
  return Signal(object, object->kind);
}

bool ResetEventObject(KernelHandle handle) {
  KernelObject* object = AsObject(handle);
  if (object == nullptr || object->kind == Kind::kSemaphore) return false;
  // Relaxed: no wait succeeds through a Reset, so it publishes nothing.
  // Threads released by an earlier Set were released then; kQueued stays,
  // as the queue does (I1). A compare-and-swap rather than a fetch_and, so
  // that a Reset that raced the making of a poll descriptor goes through
  // the lock with it (P2).
  std::uint64_t word = object->word.load(std::memory_order_relaxed);
  while ((word & kPollable) == 0) {
    if (object->word.compare_exchange_weak(word, word & ~kSignalled,
                                           std::memory_order_relaxed,
                                           std::memory_order_relaxed)) {
      return true;
    }
  }
  ResetUnderLock(object);
  return true;
}

bool ReleaseSemaphoreObject(KernelHandle handle) {
  KernelObject* object = AsObject(handle);
  if (object == nullptr || object->kind != Kind::kSemaphore) return false;
  return Signal(object, Kind::kSemaphore);
}

std::uint32_t WaitForObject(KernelHandle handle, std::uint32_t timeoutMs) {
  KernelObject* object = AsObject(handle);
  if (object == nullptr) return kWaitNotSignalled;
  if (timeoutMs == 0) {
    return Test(object, object->kind) ? kWaitSignalled : kWaitNotSignalled;
  }
  return BlockOnOne(object, timeoutMs);
}

std::uint32_t WaitForAnyObject(const KernelHandle* handles, std::uint32_t count,
                               std::uint32_t timeoutMs) {
  if (handles == nullptr || count == 0 || count > kMaxWaitObjects) {
    return kWaitNotSignalled;
  }
  KernelObject* objects[kMaxWaitObjects];
  for (std::uint32_t i = 0; i < count; ++i) {
    objects[i] = AsObject(handles[i]);
    if (objects[i] == nullptr) return kWaitNotSignalled;
  }
  if (timeoutMs == 0) {
    // A test in index order: the lowest index signalled wins. An object
    // listed twice may have been signalled between the tests of its two
    // entries; it is reported at its first.
    for (std::uint32_t i = 0; i < count; ++i) {
      if (Test(objects[i], objects[i]->kind)) {
        std::uint32_t first = 0;
        while (objects[first] != objects[i]) ++first;
        return kWaitSignalled + first;
      }
    }
    return kWaitNotSignalled;
  }
  WaitRecord<kMaxWaitObjects> record;
  return Block(objects, count, record, timeoutMs);
}

bool HoldKernelObjectLock(KernelHandle handle) {
  (void)Lock(AsObject(handle));
  return true;
}

void ReleaseKernelObjectLock(KernelHandle handle) {
  KernelObject* object = AsObject(handle);
  Unlock(object, object->word.load(std::memory_order_relaxed), Unchanged);
}

void SetWaitingHook(WaitingHook hook) {
  waitingHook.store(hook, std::memory_order_relaxed);
}

int PollDescriptorOf(KernelHandle handle) {
  KernelObject* object = AsObject(handle);
  if (object == nullptr) return -EINVAL;
  const int existing = object->pollDescriptor.load(std::memory_order_relaxed);
  if (existing >= 0) return existing;
  // Made before the lock, so that the lock is held for no system call but
  // the one that makes it follow availability: the unlock that sets
  // kPollable makes it readable if the object is available (P1).
  const int made = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (made < 0) return -errno;
  const std::uint64_t word = Lock(object);
  const int stored = object->pollDescriptor.load(std::memory_order_relaxed);
  if (stored >= 0) {  // another thread made one first
    Unlock(object, word, Unchanged);
    close(made);
    return stored;
  }
  object->pollDescriptor.store(made, std::memory_order_relaxed);
  Unlock(object, word, [](std::uint64_t now) { return now | kPollable; });
  return made;
}

bool CloseKernelHandle(KernelHandle handle) {
  if (handle == nullptr) return false;
  KernelObject* object = AsObject(handle);
  const int descriptor = object->pollDescriptor.load(std::memory_order_relaxed);
  if (descriptor >= 0) close(descriptor);
  delete object;
  return true;
}

}  // namespace platform_internal
}  // namespace KelvoBaseLib
