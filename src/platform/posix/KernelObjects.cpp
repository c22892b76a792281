// The waitable kernel objects of the POSIX backend: events and semaphores of
// the library's own, one heap record per handle.
//
// Each record keeps its whole state in one 64-bit atomic word. The high half
// counts the threads registered to sleep on the object; the low half is the
// futex word they sleep on:
//   - automatic-reset event: bit 0 is set while the event is signalled; bits
//     1..31 count Sets handed to registered sleepers and not yet taken. A Set
//     that finds a sleeper without such a hand-off gives it one instead of
//     signalling the event, so N Sets on N blocked waiters release N of them
//     even when the next Set comes before the woken thread has run;
//   - manual-reset event: bit 0 is set while the event is signalled; bits
//     1..31 count Sets (wrapping), so that a waiter blocked when a Set came
//     is released even when a Reset follows before the waiter runs;
//   - semaphore: the count.
//
// Because signal and sleepers live in one word, a Set or a Release is one
// compare-and-swap that also tells whether anyone must be woken, and after it
// the record is only named in the wake-up system call. A thread that returns
// from a wait may therefore destroy the object while the thread that
// signalled it is still inside Set or Release: at worst the wake-up then
// names memory that no one waits on.
//
// Waits first try the word (no system call, no lock), then spin briefly,
// since a signal often comes from another processor within microseconds, and
// only then register and sleep on the futex until an absolute
// CLOCK_MONOTONIC deadline.

#include <sched.h>
#include <time.h>

#include <atomic>
#include <climits>
#include <cstdint>
#include <limits>
#include <new>

#include "platform/Platform.h"
#include "platform/posix/Futex.h"

namespace KelvoBaseLib {
namespace platform {
namespace {

// What WaitForObject returns for a timeout or a failure (Win32's timeout
// value; callers only compare with kWaitSignalled).
constexpr std::uint32_t kWaitNotSignalled = 0x102;

// How long a waiter spins before it sleeps. A signal from a thread running
// on another processor often comes within a microsecond, far sooner than a
// sleep and a wake-up take. The pauses (0.1 to 1.5 us in all, by processor)
// spare the memory bus and a sibling hardware thread. The yields follow
// soon, because the signaller may be waiting to run on this very processor
// (a loaded machine): spinning on would only delay it.
constexpr int kSpinPauses = 32;
constexpr int kSpinYields = 8;

enum class Kind : std::uint32_t {
  kAutoResetEvent,
  kManualResetEvent,
  kSemaphore
};

constexpr std::uint64_t kSleeper = std::uint64_t{1} << 32;
constexpr std::uint32_t kSignalled = 1;  // events: bit 0 of the low half
constexpr std::uint32_t kSetUnit = 2;    // events: bits 1..31 of the low half

struct KernelObject {
  std::atomic<std::uint64_t> word;
  Kind kind;
  std::uint32_t maximum;  // semaphores only
};

static_assert(std::atomic<std::uint64_t>::is_always_lock_free,
              "the state word is a plain 64-bit word on every target");
#if !defined(__BYTE_ORDER__) || __BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__
#error "the futex word is the low half of the state word, first in memory"
#endif

inline std::uint32_t Low(std::uint64_t word) {
  return static_cast<std::uint32_t>(word);
}
inline std::uint32_t Sleepers(std::uint64_t word) {
  return static_cast<std::uint32_t>(word >> 32);
}
inline std::uint64_t WithLow(std::uint64_t word, std::uint32_t low) {
  return (word & ~std::uint64_t{0xFFFFFFFFu}) | low;
}

// The low half of the state word, for the kernel's futex calls; our own code
// always goes through the 64-bit atomic.
inline std::atomic<std::uint32_t>* FutexWord(KernelObject* object) {
  return reinterpret_cast<std::atomic<std::uint32_t>*>(&object->word);
}

inline KernelObject* AsObject(KernelHandle handle) {
  return static_cast<KernelObject*>(handle);
}

inline bool IsEvent(const KernelObject* object) {
  return object->kind != Kind::kSemaphore;
}

inline void CpuRelax() {
#if defined(__i386__) || defined(__x86_64__)
  __asm__ __volatile__("pause" ::: "memory");
#elif defined(__aarch64__) || defined(__arm__)
  __asm__ __volatile__("yield" ::: "memory");
#endif
}

// One waiter's view: the low half it saw when its wait began, and whether it
// is registered as a sleeper (only sleepers may take a hand-off).
struct Waiter {
  std::uint32_t start;
  bool sleeper;
};

// Whether `word` satisfies the waiter. A manual-reset event also counts as
// signalled when a Set came after the wait began, even if a Reset followed.
inline bool IsReady(const KernelObject* object, const Waiter& waiter,
                    std::uint64_t word) {
  const std::uint32_t low = Low(word);
  switch (object->kind) {
    case Kind::kAutoResetEvent:
      return (low & kSignalled) != 0 || (waiter.sleeper && low >= kSetUnit);
    case Kind::kManualResetEvent:
      return (low & kSignalled) != 0 ||
             (low / kSetUnit) != (waiter.start / kSetUnit);
    case Kind::kSemaphore:
      return low != 0;
  }
  return false;
}

// The word once a ready waiter has taken what it waited for: a hand-off or
// the signal of an automatic-reset event, one count of a semaphore, nothing
// of a manual-reset event.
inline std::uint64_t Taken(const KernelObject* object, const Waiter& waiter,
                           std::uint64_t word) {
  switch (object->kind) {
    case Kind::kAutoResetEvent:
      if (waiter.sleeper && Low(word) >= kSetUnit) return word - kSetUnit;
      return word & ~std::uint64_t{kSignalled};
    case Kind::kManualResetEvent:
      return word;
    case Kind::kSemaphore:
      return word - 1;
  }
  return word;
}

// One attempt by an unregistered waiter. `word` holds the value last seen,
// also on failure.
inline bool TryTake(KernelObject* object, const Waiter& waiter,
                    std::uint64_t& word) {
  while (IsReady(object, waiter, word)) {
    if (object->kind == Kind::kManualResetEvent) return true;
    if (object->word.compare_exchange_weak(word, Taken(object, waiter, word),
                                           std::memory_order_acquire,
                                           std::memory_order_acquire)) {
      return true;
    }
  }
  return false;
}

struct timespec MonotonicNow() {
  struct timespec now;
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
  struct timespec deadline;
  deadline.tv_sec = static_cast<time_t>(seconds < latest ? seconds : latest);
  deadline.tv_nsec = nanoseconds;
  return deadline;
}

inline bool Reached(const struct timespec& deadline) {
  const struct timespec now = MonotonicNow();
  return now.tv_sec > deadline.tv_sec ||
         (now.tv_sec == deadline.tv_sec && now.tv_nsec >= deadline.tv_nsec);
}

// Brief busy wait before sleeping; true when it took what it waited for.
bool Spin(KernelObject* object, const Waiter& waiter) {
  for (int i = 0; i < kSpinPauses + kSpinYields; ++i) {
    if (i < kSpinPauses) {
      CpuRelax();
    } else {
      sched_yield();
    }
    std::uint64_t word = object->word.load(std::memory_order_acquire);
    if (TryTake(object, waiter, word)) return true;
  }
  return false;
}

std::uint32_t WaitBlocking(KernelObject* object, std::uint32_t start,
                           std::uint32_t timeoutMs) {
  const bool timed = timeoutMs != kWaitForever;
  struct timespec deadline = {0, 0};
  if (timed) deadline = DeadlineAfter(timeoutMs);

  Waiter waiter = {start, false};
  if (Spin(object, waiter)) return kWaitSignalled;

  // Registered, this thread is woken by every Set or Release from now on.
  // Each way out takes the registration back in the same compare-and-swap
  // that decides the outcome, so a signaller never counts a sleeper that
  // has gone.
  waiter.sleeper = true;
  std::uint64_t word =
      object->word.fetch_add(kSleeper, std::memory_order_acquire) + kSleeper;
  for (;;) {
    if (IsReady(object, waiter, word)) {
      if (object->word.compare_exchange_weak(
              word, Taken(object, waiter, word) - kSleeper,
              std::memory_order_acquire, std::memory_order_acquire)) {
        return kWaitSignalled;
      }
      continue;
    }
    if (timed && Reached(deadline)) {
      if (object->word.compare_exchange_weak(word, word - kSleeper,
                                             std::memory_order_acquire,
                                             std::memory_order_acquire)) {
        return kWaitNotSignalled;
      }
      continue;
    }
    // Returns at once when the low half is no longer what we saw, when
    // woken, when interrupted, or at the deadline; we look again each time.
    FutexWait(FutexWord(object), Low(word), timed ? &deadline : nullptr);
    word = object->word.load(std::memory_order_acquire);
  }
}

KernelHandle Create(Kind kind, std::uint32_t low, std::uint32_t maximum) {
  KernelObject* object = new (std::nothrow) KernelObject;
  if (object == nullptr) return nullptr;
  object->word.store(low, std::memory_order_relaxed);
  object->kind = kind;
  object->maximum = maximum;
  return object;
}

// The next word of an event that a Set finds not signalled; `wake` tells
// whether a sleeper must be woken for it.
std::uint64_t SetWord(const KernelObject* object, std::uint64_t word,
                      bool& wake) {
  const std::uint32_t low = Low(word);
  if (object->kind == Kind::kManualResetEvent) {
    // Signal and count the Set; every sleeper is released.
    wake = Sleepers(word) != 0;
    return WithLow(word, (low | kSignalled) + kSetUnit);
  }
  if (Sleepers(word) > low / kSetUnit) {
    // A sleeper without a hand-off gets this Set; the event stays unset.
    wake = true;
    return word + kSetUnit;
  }
  wake = false;
  return word | kSignalled;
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
  if (object == nullptr || !IsEvent(object)) return false;
  std::uint64_t word = object->word.load(std::memory_order_relaxed);
  bool wake = false;
  std::uint64_t next;
  do {
    // Setting a set event changes nothing.
    if ((Low(word) & kSignalled) != 0) return true;
    next = SetWord(object, word, wake);
  } while (!object->word.compare_exchange_weak(
      word, next, std::memory_order_release, std::memory_order_relaxed));
  if (wake) {
    FutexWake(FutexWord(object),
              object->kind == Kind::kManualResetEvent ? INT_MAX : 1);
  }
  return true;
}

bool ResetEventObject(KernelHandle handle) {
  KernelObject* object = AsObject(handle);
  if (object == nullptr || !IsEvent(object)) return false;
  // Hand-offs stay: the sleepers they belong to were released by their Set.
  object->word.fetch_and(~std::uint64_t{kSignalled}, std::memory_order_release);
  return true;
}

bool ReleaseSemaphoreObject(KernelHandle handle) {
  KernelObject* object = AsObject(handle);
  if (object == nullptr || object->kind != Kind::kSemaphore) return false;
  std::uint64_t word = object->word.load(std::memory_order_relaxed);
  do {
    if (Low(word) >= object->maximum) return false;
  } while (!object->word.compare_exchange_weak(
      word, word + 1, std::memory_order_release, std::memory_order_relaxed));
  if (Sleepers(word) != 0) FutexWake(FutexWord(object), 1);
  return true;
}

std::uint32_t WaitForObject(KernelHandle handle, std::uint32_t timeoutMs) {
  KernelObject* object = AsObject(handle);
  if (object == nullptr) return kWaitNotSignalled;
  std::uint64_t word = object->word.load(std::memory_order_acquire);
  const Waiter waiter = {Low(word), false};
  if (TryTake(object, waiter, word)) return kWaitSignalled;
  if (timeoutMs == 0) return kWaitNotSignalled;
  return WaitBlocking(object, waiter.start, timeoutMs);
}

bool CloseKernelHandle(KernelHandle handle) {
  if (handle == nullptr) return false;
  delete AsObject(handle);
  return true;
}

}  // namespace platform
}  // namespace KelvoBaseLib
