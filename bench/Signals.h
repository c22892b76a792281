// SPDX-License-Identifier: Apache-2.0
// Signals.h: one-shot signals with the same two calls, Signal and Wait, so
// that one ping-pong serves every kind: the library's Event and Semaphore
// and the standard peers a user would pick instead.

#ifndef KELVOBASELIB_BENCH_SIGNALS_H_
#define KELVOBASELIB_BENCH_SIGNALS_H_

#include <KelvoBaseLib/DispatcherObject.h>
#include <linux/futex.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <semaphore>

namespace kelvo_bench {

// A value on a cache line of its own. The ping-pongs keep their signals and
// their stop flag so: beside a thread's stack frame, or beside another
// pair's signal, a line moves between processors with every write to its
// neighbour, and that cost lands on whichever signal happens to lie there
// (a signal whose calls are not inlined writes its frames and results on
// the stack; the raw futex word and the standard peers are inlined).
template <typename T>
struct alignas(64) OnOwnLine {
  T value;
};

class AutoResetEventSignal {
 public:
  void Signal() { (void)event_.Set(); }
  void Wait() { (void)event_.Wait(); }

 private:
  KelvoBaseLib::Event event_{false};
};

class SemaphoreSignal {
 public:
  void Signal() { (void)semaphore_.Release(); }
  void Wait() { (void)semaphore_.Wait(); }

 private:
  KelvoBaseLib::Semaphore semaphore_{0, 1};
};

class BinarySemaphoreSignal {
 public:
  void Signal() { semaphore_.release(); }
  void Wait() { semaphore_.acquire(); }

 private:
  std::binary_semaphore semaphore_{0};
};

class CountingSemaphoreSignal {
 public:
  void Signal() { semaphore_.release(); }
  void Wait() { semaphore_.acquire(); }

 private:
  std::counting_semaphore<> semaphore_{0};
};

// The bound of the hand-offs: the fewest lines a user could write for a
// one-shot signal on this machine, one futex word that is 0 (empty), 1
// (signalled) or 2 (a waiter sleeps). Wait spins on the word for a fixed
// count of pauses, reading no clock, then sleeps on it; Signal wakes only
// when a waiter said it sleeps. No queue and no timeout: it serves one
// waiter, as a ping-pong needs.
class RawFutexSignal {
 public:
  void Signal() {
    if (word_.exchange(kSignalled, std::memory_order_release) == kSleeping) {
      syscall(SYS_futex, &word_, FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0);
    }
  }
  // Takes the signal when there is one; never waits.
  bool TryTake() {
    std::uint32_t expected = kSignalled;
    return word_.compare_exchange_strong(
        expected, kEmpty, std::memory_order_acquire, std::memory_order_relaxed);
  }
  void Wait() {
    for (int i = 0; i < kSpins; ++i) {
      if (word_.load(std::memory_order_relaxed) == kSignalled && TryTake())
        return;
#if defined(__x86_64__) || defined(__i386__)
      __builtin_ia32_pause();
#endif
    }
    for (;;) {
      std::uint32_t seen = word_.load(std::memory_order_relaxed);
      if (seen == kSignalled && TryTake()) return;
      if (seen == kEmpty && !word_.compare_exchange_weak(
                                seen, kSleeping, std::memory_order_relaxed)) {
        continue;
      }
      syscall(SYS_futex, &word_, FUTEX_WAIT_PRIVATE, kSleeping, nullptr,
              nullptr, 0);
    }
  }

 private:
  static constexpr std::uint32_t kEmpty = 0;
  static constexpr std::uint32_t kSignalled = 1;
  static constexpr std::uint32_t kSleeping = 2;
  // About as long as the library's waits spin (some microseconds).
  static constexpr int kSpins = 4000;
  std::atomic<std::uint32_t> word_{kEmpty};
};

// The automatic-reset event one writes with a mutex and a condition variable.
class CondVarSignal {
 public:
  void Signal() {
    {
      std::lock_guard<std::mutex> hold(mutex_);
      set_ = true;
    }
    condition_.notify_one();
  }
  void Wait() {
    std::unique_lock<std::mutex> hold(mutex_);
    condition_.wait(hold, [this] { return set_; });
    set_ = false;
  }

 private:
  std::mutex mutex_;
  std::condition_variable condition_;
  bool set_ = false;
};

// Signals over `N` automatic-reset events: Signal sets the last one (the
// last index is the one a wait for any reaches last), Wait waits for any.
// The library's WaitForAny_ms, poll() on as many eventfds, and the
// multi-event one writes with a mutex and a condition variable.
template <unsigned N>
class AnyOfEventsSignal {
 public:
  AnyOfEventsSignal() {
    for (unsigned i = 0; i < N; ++i) {
      events_[i].reset(new KelvoBaseLib::Event(false));
      objects_[i] = events_[i].get();
    }
  }
  void Signal() { (void)events_[N - 1]->Set(); }
  void Wait() {
    std::uint32_t signalled = 0;
    (void)KelvoBaseLib::DispatcherObject::WaitForAny_ms(
        objects_, N, 0xFFFFFFFFu, &signalled);
  }

 private:
  std::unique_ptr<KelvoBaseLib::Event> events_[N];
  KelvoBaseLib::DispatcherObject* objects_[N];
};

template <unsigned N>
class AnyOfEventfdsSignal {
 public:
  AnyOfEventfdsSignal() {
    for (unsigned i = 0; i < N; ++i) {
      fds_[i].fd = eventfd(0, EFD_NONBLOCK);
      fds_[i].events = POLLIN;
    }
  }
  ~AnyOfEventfdsSignal() {
    for (unsigned i = 0; i < N; ++i) close(fds_[i].fd);
  }
  AnyOfEventfdsSignal(const AnyOfEventfdsSignal&) = delete;
  AnyOfEventfdsSignal& operator=(const AnyOfEventfdsSignal&) = delete;
  void Signal() {
    const std::uint64_t one = 1;
    (void)!write(fds_[N - 1].fd, &one, sizeof one);
  }
  void Wait() {
    for (;;) {
      if (poll(fds_, N, -1) <= 0) continue;
      for (unsigned i = 0; i < N; ++i) {
        std::uint64_t value = 0;
        // An eventfd read takes the whole count: an automatic reset.
        if ((fds_[i].revents & POLLIN) != 0 &&
            read(fds_[i].fd, &value, sizeof value) == sizeof value) {
          return;
        }
      }
    }
  }

 private:
  struct pollfd fds_[N];
};

template <unsigned N>
class AnyOfCondVarEventsSignal {
 public:
  void Signal() {
    {
      std::lock_guard<std::mutex> hold(mutex_);
      set_[N - 1] = true;
    }
    condition_.notify_one();
  }
  void Wait() {
    std::unique_lock<std::mutex> hold(mutex_);
    for (;;) {
      for (unsigned i = 0; i < N; ++i) {
        if (set_[i]) {
          set_[i] = false;
          return;
        }
      }
      condition_.wait(hold);
    }
  }

 private:
  std::mutex mutex_;
  std::condition_variable condition_;
  bool set_[N] = {};
};

}  // namespace kelvo_bench

#endif  // KELVOBASELIB_BENCH_SIGNALS_H_
