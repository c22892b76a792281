// SPDX-License-Identifier: Apache-2.0
// The waitable kernel objects of the Linux backend: events and semaphores of
// the library's own, one heap record per handle.
//
// A record is one 64-bit atomic state word and a queue of the threads
// blocked on it. The low half of the word holds flags and is also the futex
// word of the record's small lock; the high half is a semaphore's count:
//   - kLocked, kLockSleepers: the lock that guards the queue, and whether a
//     thread sleeps on it (the thread that unlocks then wakes one);
//   - kQueued: the queue is not empty. Only the lock holder changes it;
//   - kSignalled: an event is signalled.
// While threads are queued the object is never signalled (nor a semaphore's
// count above 0): a Set or a Release then hands the signal straight to the
// first queued thread, so the signal goes to a thread that was already
// blocked, never to a wait that begins afterwards. A manual-reset Set hands
// it to every queued thread and signals the event.
//
// Each queued thread sleeps on a node of its own stack, not on the record.
// A hand-off marks the node granted after the lock has been given back, so
// a signaller touches the record last in the compare-and-swap that unlocks
// or signals it, and after that only names addresses in wake-up calls (which
// never dereference them). A thread that returns from a wait may therefore
// destroy the object at once, while the thread that signalled it is still
// inside Set or Release: at worst the wake-up then names memory that no one
// waits on. A queued thread that times out leaves the queue under the lock;
// if a signaller has already taken it out, the grant is on its way and the
// wait succeeds.
//
// Waits first try the word (no system call, no lock), then spin for a few
// microseconds, since a signal often comes from another processor that
// soon, and only then queue and sleep until an absolute CLOCK_MONOTONIC
// deadline. The spin only pauses the processor: it never yields (on a busy
// machine a yield gives away a whole time slice) and never runs past the
// deadline.

#include <time.h>

#include <atomic>
#include <climits>
#include <cstdint>
#include <limits>
#include <new>

#include "platform/Config.h"
#include "platform/Platform.h"
#include "platform/linux/Futex.h"

namespace KelvoBaseLib {
namespace platform_internal {
namespace {

// What WaitForObject returns for a timeout or a failure (Win32's timeout
// value; callers only compare with kWaitSignalled).
constexpr std::uint32_t kWaitNotSignalled = 0x102;

// How long a waiter spins before it queues and sleeps: longer than most
// round trips between two threads on different processors take, and far
// less than a sleep and a wake-up cost. Measured in ping-pong, 4 us sent
// enough round trips to sleep to double their mean time, idle and beside
// busy loops; 8 and 16 us did equally well. The clock is read every
// kSpinPausesPerCheck pauses (a pause is 10 to 150 cycles, by processor).
constexpr std::int64_t kSpinNs = 8000;
constexpr int kSpinPausesPerCheck = 16;
// Pauses before a thread sleeps on a held lock; its holders keep it for a
// few dozen instructions.
constexpr int kLockSpins = 64;

enum class Kind : std::uint32_t {
  kAutoResetEvent,
  kManualResetEvent,
  kSemaphore
};

constexpr std::uint64_t kLocked = 1;
constexpr std::uint64_t kLockSleepers = 2;
constexpr std::uint64_t kQueued = 4;
constexpr std::uint64_t kSignalled = 8;
constexpr std::uint64_t kCountUnit = std::uint64_t{1} << 32;

// One blocked thread, on its own stack. `next`, `prev` and `queued` belong
// to the holder of the record's lock; `granted` is the thread's futex word.
struct WaitNode {
  WaitNode* next;
  WaitNode* prev;
  bool queued;
  std::atomic<std::uint32_t> granted;
};

struct KernelObject {
  std::atomic<std::uint64_t> word;
  Kind kind;
  std::uint32_t maximum;  // semaphores only
  WaitNode* head;         // guarded by the lock
  WaitNode* tail;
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
inline std::uint64_t Unlocked(std::uint64_t word) {
  return word & ~(kLocked | kLockSleepers);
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

// One attempt without the lock; `word` holds the value last seen. Success
// is an acquire: it pairs with the release of the Set or Release whose
// signal it takes.
inline bool TryTake(KernelObject* object, Kind kind, std::uint64_t& word) {
  while (Available(kind, word)) {
    if (kind == Kind::kManualResetEvent) {
      // Nothing to take; the acquire is a second load, only when the
      // relaxed one found the event set.
      word = object->word.load(std::memory_order_acquire);
      if (Available(kind, word)) return true;
      continue;
    }
    if (object->word.compare_exchange_weak(word, Taken(kind, word),
                                           std::memory_order_acquire,
                                           std::memory_order_relaxed)) {
      return true;
    }
  }
  return false;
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
    if (spins < kLockSpins) {
      ++spins;
      CpuRelax();
      word = object->word.load(std::memory_order_relaxed);
      continue;
    }
    if ((word & kLockSleepers) == 0 &&
        !object->word.compare_exchange_weak(word, word | kLockSleepers,
                                            std::memory_order_relaxed,
                                            std::memory_order_relaxed)) {
      continue;
    }
    FutexWait(LockFutex(object), Low(word | kLockSleepers));
    mark = kLockSleepers;
    word = object->word.load(std::memory_order_relaxed);
  }
}

// Gives the lock back, applying `change` to the word in the same
// compare-and-swap. Release: the queue and whatever the change publishes
// are visible to the next holder and to the thread that takes the signal.
// After this the record may be gone; only its address is used again, to
// wake a thread that sleeps on the lock.
template <typename Change>
void Unlock(KernelObject* object, std::uint64_t word, Change change) {
  while (!object->word.compare_exchange_weak(word, Unlocked(change(word)),
                                             std::memory_order_release,
                                             std::memory_order_relaxed)) {
  }
  if ((word & kLockSleepers) != 0) FutexWake(LockFutex(object), 1);
}

inline std::uint64_t Unchanged(std::uint64_t word) { return word; }

void Append(KernelObject* object, WaitNode* node) {
  node->next = nullptr;
  node->prev = object->tail;
  node->queued = true;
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
  node->queued = false;
}

// Releases a thread taken out of the queue. Release: what the signaller
// wrote before Set or Release is visible to the thread. After the store the
// node may be gone; the wake-up only names its address.
void Grant(WaitNode* node) {
  std::atomic<std::uint32_t>* granted = &node->granted;
  granted->store(1, std::memory_order_release);
  FutexWake(granted, 1);
}

struct timespec MonotonicNow() {
  struct timespec now = timespec();
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now;
}

// `timeoutMs` after now, with no overflow: 0xFFFFFFFE ms is under 50 days.
struct timespec DeadlineAfter(std::uint32_t timeoutMs) {
  const struct timespec now = MonotonicNow();
  std::int64_t seconds =
      static_cast<std::int64_t>(now.tv_sec) + timeoutMs / 1000;
  long nanoseconds =
      now.tv_nsec + static_cast<long>(timeoutMs % 1000) * 1000000L;
  if (nanoseconds >= 1000000000L) {
    nanoseconds -= 1000000000L;
    ++seconds;
  }
  // A 32-bit time_t runs out only after 68 years of uptime; its end is then
  // the nearest deadline there is.
  const std::int64_t latest = std::numeric_limits<time_t>::max();
  // Value-initialised, so that the padding beside a 32-bit tv_nsec in a
  // 64-bit-time build is zero when the kernel reads the structure.
  struct timespec deadline = timespec();
  deadline.tv_sec = static_cast<time_t>(seconds < latest ? seconds : latest);
  deadline.tv_nsec = nanoseconds;
  return deadline;
}

// Nanoseconds from `from` to `to`.
inline std::int64_t Between(const struct timespec& from,
                            const struct timespec& to) {
  return (static_cast<std::int64_t>(to.tv_sec) - from.tv_sec) * 1000000000 +
         (to.tv_nsec - from.tv_nsec);
}

// Brief busy wait before queueing; true when it took what it waited for.
// It gives up at once when others are queued, since every signal goes to
// them first.
bool Spin(KernelObject* object, Kind kind, bool timed,
          const struct timespec& deadline) {
  const struct timespec start = MonotonicNow();
  for (;;) {
    for (int i = 0; i < kSpinPausesPerCheck; ++i) {
      CpuRelax();
      std::uint64_t word = object->word.load(std::memory_order_relaxed);
      if (TryTake(object, kind, word)) return true;
      if ((word & kQueued) != 0) return false;
    }
    const struct timespec now = MonotonicNow();
    if (Between(start, now) >= kSpinNs) return false;
    if (timed && Between(now, deadline) <= 0) return false;
  }
}

std::uint32_t WaitBlocking(KernelObject* object, Kind kind,
                           std::uint32_t timeoutMs) {
  const bool timed = timeoutMs != kWaitForever;
  struct timespec deadline = timespec();
  if (timed) deadline = DeadlineAfter(timeoutMs);
  if (Spin(object, kind, timed, deadline)) return kWaitSignalled;

  // Queue, unless the object was signalled meanwhile. Once kQueued is set,
  // no Set or Release changes the word without the lock.
  WaitNode node;
  node.granted.store(0, std::memory_order_relaxed);
  std::uint64_t word = Lock(object);
  for (;;) {
    if (Available(kind, word)) {
      // Take it in the compare-and-swap that unlocks.
      if (object->word.compare_exchange_weak(word, Unlocked(Taken(kind, word)),
                                             std::memory_order_acq_rel,
                                             std::memory_order_relaxed)) {
        if ((word & kLockSleepers) != 0) FutexWake(LockFutex(object), 1);
        return kWaitSignalled;
      }
      continue;
    }
    if ((word & kQueued) != 0 ||
        object->word.compare_exchange_weak(word, word | kQueued,
                                           std::memory_order_relaxed,
                                           std::memory_order_relaxed)) {
      break;
    }
  }
  Append(object, &node);
  Unlock(object, word | kQueued, Unchanged);

  // Returns at once when granted meanwhile, when woken, when interrupted,
  // or at the deadline; we look again each time.
  for (;;) {
    if (node.granted.load(std::memory_order_acquire) != 0) {
      return kWaitSignalled;
    }
    if (timed && Between(MonotonicNow(), deadline) <= 0) break;
    FutexWait(&node.granted, 0, timed ? &deadline : nullptr);
  }
  // Timed out: leave the queue, unless a signaller has taken us out of it.
  word = Lock(object);
  if (node.queued) {
    Unlink(object, &node);
    const bool empty = object->head == nullptr;
    Unlock(object, word,
           [empty](std::uint64_t now) { return empty ? now & ~kQueued : now; });
    return kWaitNotSignalled;
  }
  Unlock(object, word, Unchanged);
  while (node.granted.load(std::memory_order_acquire) == 0) {
    FutexWait(&node.granted, 0);
  }
  return kWaitSignalled;
}

KernelHandle Create(Kind kind, std::uint32_t count, std::uint32_t maximum) {
  KernelObject* object = new (std::nothrow) KernelObject;
  if (object == nullptr) return nullptr;
  object->word.store(std::uint64_t{count} << 32, std::memory_order_relaxed);
  object->kind = kind;
  object->maximum = maximum;
  object->head = nullptr;
  object->tail = nullptr;
  return object;
}

// Set or Release with threads queued (`word` has kQueued). Hands the signal
// to the first queued thread (to all of them for a manual-reset event) and
// returns true; false when the queue emptied before we held the lock, and
// the caller signals the word instead.
bool HandOff(KernelObject* object, Kind kind) {
  std::uint64_t word = Lock(object);
  WaitNode* released = object->head;
  if (released == nullptr) {
    Unlock(object, word, Unchanged);
    return false;
  }
  if (kind == Kind::kManualResetEvent) {
    // Every queued thread is released, and the event stays set.
    for (WaitNode* node = released; node != nullptr; node = node->next) {
      node->queued = false;
    }
    object->head = nullptr;
    object->tail = nullptr;
    Unlock(object, word,
           [](std::uint64_t now) { return (now & ~kQueued) | kSignalled; });
    while (released != nullptr) {
      WaitNode* next = released->next;  // read before the node may go
      Grant(released);
      released = next;
    }
    return true;
  }
  Unlink(object, released);
  const bool empty = object->head == nullptr;
  Unlock(object, word,
         [empty](std::uint64_t now) { return empty ? now & ~kQueued : now; });
  Grant(released);
  return true;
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
  if (object == nullptr) return false;
  const Kind kind = object->kind;
  if (kind == Kind::kSemaphore) return false;
  std::uint64_t word = object->word.load(std::memory_order_relaxed);
  for (;;) {
    if ((word & kQueued) != 0) {
      if (HandOff(object, kind)) return true;
      word = object->word.load(std::memory_order_relaxed);
      continue;
    }
    // Release even when the event is set already: the thread that takes
    // the signal then also sees what was written before this Set.
    if (object->word.compare_exchange_weak(word, word | kSignalled,
                                           std::memory_order_release,
                                           std::memory_order_relaxed)) {
      return true;
    }
  }
}

bool ResetEventObject(KernelHandle handle) {
  KernelObject* object = AsObject(handle);
  if (object == nullptr || object->kind == Kind::kSemaphore) return false;
  // Relaxed: no wait succeeds through a Reset, so it publishes nothing.
  // Threads released by an earlier Set were released then.
  object->word.fetch_and(~kSignalled, std::memory_order_relaxed);
  return true;
}

bool ReleaseSemaphoreObject(KernelHandle handle) {
  KernelObject* object = AsObject(handle);
  if (object == nullptr) return false;
  const Kind kind = object->kind;
  if (kind != Kind::kSemaphore) return false;
  const std::uint32_t maximum = object->maximum;
  std::uint64_t word = object->word.load(std::memory_order_relaxed);
  for (;;) {
    if ((word & kQueued) != 0) {
      // Queued threads mean a count of 0: the release is never refused.
      if (HandOff(object, kind)) return true;
      word = object->word.load(std::memory_order_relaxed);
      continue;
    }
    if (Count(word) >= maximum) return false;
    if (object->word.compare_exchange_weak(word, word + kCountUnit,
                                           std::memory_order_release,
                                           std::memory_order_relaxed)) {
      return true;
    }
  }
}

std::uint32_t WaitForObject(KernelHandle handle, std::uint32_t timeoutMs) {
  KernelObject* object = AsObject(handle);
  if (object == nullptr) return kWaitNotSignalled;
  const Kind kind = object->kind;
  std::uint64_t word = object->word.load(std::memory_order_relaxed);
  if (TryTake(object, kind, word)) return kWaitSignalled;
  if (timeoutMs == 0) return kWaitNotSignalled;
  return WaitBlocking(object, kind, timeoutMs);
}

bool CloseKernelHandle(KernelHandle handle) {
  if (handle == nullptr) return false;
  delete AsObject(handle);
  return true;
}

}  // namespace platform_internal
}  // namespace KelvoBaseLib
