// SPDX-License-Identifier: Apache-2.0
// Signals.h: one-shot signals with the same two calls, Signal and Wait, so
// that one ping-pong serves every kind: the library's Event and Semaphore
// and the standard peers a user would pick instead.

#ifndef KELVOBASELIB_BENCH_SIGNALS_H_
#define KELVOBASELIB_BENCH_SIGNALS_H_

#include <KelvoBaseLib/DispatcherObject.h>

#include <condition_variable>
#include <mutex>
#include <semaphore>

namespace kelvo_bench {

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

}  // namespace kelvo_bench

#endif  // KELVOBASELIB_BENCH_SIGNALS_H_
