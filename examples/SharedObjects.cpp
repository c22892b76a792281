// SPDX-License-Identifier: Apache-2.0
// Shared objects: frames that go back to their pool on their last release.

#include <KelvoBaseLib/KelvoBaseLib.h>

#include <cstdint>
#include <vector>

using namespace KelvoBaseLib;

// A frame buffer that goes back to its pool on its last release.
class Frame : public Dynamic {
 public:
  std::vector<unsigned char> bytes = std::vector<unsigned char>(4096);
};

class FramePool : public IMessageHandler {
 public:
  // Hands a frame out; it comes back through HandleMessage when the last
  // reference to it is given back.
  Ref<Frame> Take() {
    LockScope hold(gate_);
    Frame* frame = free_.empty() ? new Frame : free_.back();
    if (!free_.empty()) free_.pop_back();
    (void)frame->destinations.Push(MessageDst(0, this));
    return Ref<Frame>::Adopt(frame);
  }
  void HandleMessage(std::uintptr_t, Message* message) override {
    LockScope hold(gate_);
    free_.push_back(
        static_cast<Frame*>(static_cast<Dynamic*>(message->source)));
  }
  ~FramePool() override {
    for (Frame* frame : free_) frame->Unlock();  // no destination left: deleted
  }

 private:
  Gate gate_;
  std::vector<Frame*> free_;
};

int main() {
  FramePool pool;
  {
    Ref<Frame> frame = pool.Take();
    frame->bytes[0] = 1;
  }                                // back in the pool
  Ref<Frame> again = pool.Take();  // the same buffer, reused
  return again->bytes[0] == 1 ? 0 : 1;
}
