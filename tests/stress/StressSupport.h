// SPDX-License-Identifier: Apache-2.0
// StressSupport.h: how much work a stress test does, and a start line that
// lets its threads begin together.
//
// The counts in the stress tests are sized to take well under a second
// natively. Under a slow checker (valgrind runs threads one at a time) the
// environment variable KELVO_STRESS_SCALE, a fraction such as 0.05, scales
// them down; every scaled count stays at least 1, so each test still does
// the whole of its work at least once.

#ifndef KELVOBASELIB_TESTS_STRESS_STRESSSUPPORT_H_
#define KELVOBASELIB_TESTS_STRESS_STRESSSUPPORT_H_

#include <atomic>
#include <cstdlib>
#include <thread>
#include <vector>

namespace kelvo_test {

inline double StressScale() {
  const char* text = std::getenv("KELVO_STRESS_SCALE");
  if (text == nullptr || *text == '\0') return 1.0;
  const double scale = std::strtod(text, nullptr);
  return scale > 0.0 && scale <= 1.0 ? scale : 1.0;
}

inline long Scaled(long count) {
  const long scaled = static_cast<long>(count * StressScale());
  return scaled < 1 ? 1 : scaled;
}

// Threads that call Arrive() wait there until `threads` have arrived, so
// that they contend from the first round instead of running one after the
// other on a machine with few processors.
class StartLine {
 public:
  explicit StartLine(int threads) : waiting_(threads) {}
  void Arrive() {
    waiting_.fetch_sub(1);
    while (waiting_.load() > 0) std::this_thread::yield();
  }

 private:
  std::atomic<int> waiting_;
};

// Starts `count` threads running body(index), each from `start`'s line.
template <typename Body>
std::vector<std::thread> StartTogether(int count, StartLine& start, Body body) {
  std::vector<std::thread> threads;
  for (int i = 0; i < count; ++i) {
    threads.emplace_back([&start, body, i] {
      start.Arrive();
      body(i);
    });
  }
  return threads;
}

inline void JoinAll(std::vector<std::thread>& threads) {
  for (std::thread& thread : threads) thread.join();
}

}  // namespace kelvo_test

#endif  // KELVOBASELIB_TESTS_STRESS_STRESSSUPPORT_H_
