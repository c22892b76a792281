// SPDX-License-Identifier: Apache-2.0
// Locks: a Gate held by a LockScope, and by the standard holders.

#include <KelvoBaseLib/Lock.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

struct Frame {
  unsigned number;
};

class FrameQueue {
 public:
  void Push(Frame frame) {
    KelvoBaseLib::LockScope hold(gate_);
    frames_.push_back(frame);
    ready_.notify_one();
  }

  Frame Pop() {  // waits for a frame
    std::unique_lock<KelvoBaseLib::Gate> hold(gate_);
    ready_.wait(hold, [this] { return !frames_.empty(); });
    Frame frame = frames_.front();
    frames_.pop_front();
    return frame;
  }

 private:
  KelvoBaseLib::Gate gate_;
  std::condition_variable_any ready_;
  std::deque<Frame> frames_;  // guarded by gate_
};

int main() {
  FrameQueue queue;
  std::thread camera([&queue] {
    for (unsigned number = 1; number <= 3; ++number) queue.Push(Frame{number});
  });
  unsigned sum = 0;
  for (int i = 0; i < 3; ++i) sum += queue.Pop().number;
  camera.join();
  return sum == 6 ? 0 : 1;
}
