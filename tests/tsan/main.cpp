// SPDX-License-Identifier: Apache-2.0
// A program built with -fsanitize=thread against the ordinary library, as a
// team with ThreadSanitizer in its CI builds theirs. Each scenario shares
// plain data between threads and orders it only through the library: a
// Gate, an Event, a Semaphore, a Dynamic object's references and its
// release destination. A correct scenario must give no report; a control
// scenario breaks the ordering on purpose and must still give one.
//
//   tsan_consumer <scenario>     gate | event | semaphore | wait-for-any |
//                                dynamic | control-gate | control-event
//
// The exit status is the program's own check of its results (0: all as
// expected); TSan's reports go to standard error. The shared data lives on
// the heap, as a program's shared data does (Clang's runtime of this
// generation misses races on the main thread's stack).

#include <KelvoBaseLib/DispatcherObject.h>
#include <KelvoBaseLib/Lock.h>
#include <KelvoBaseLib/Shareable.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

using KelvoBaseLib::Dynamic;
using KelvoBaseLib::Event;
using KelvoBaseLib::Gate;
using KelvoBaseLib::ILockable;
using KelvoBaseLib::LockScope;
using KelvoBaseLib::Message;
using KelvoBaseLib::MessageDst;
using KelvoBaseLib::Semaphore;

namespace {

bool Check(bool condition, const char* what) {
  if (!condition) std::fprintf(stderr, "tsan_consumer: %s\n", what);
  return condition;
}

// Counters and a vector guarded by a gate, taken through a LockScope (a
// virtual call), std::lock_guard and re-entry. `guardAll` false leaves one
// thread's access outside the gate: the control.
bool GateScenario(bool guardAll) {
  constexpr int kThreads = 4;
  constexpr int kRounds = 5000;
  struct Shared {
    Gate gate;
    long counter = 0;
    std::vector<int> log;
  };
  std::unique_ptr<Shared> shared(new Shared);
  Gate& gate = shared->gate;
  long& counter = shared->counter;
  std::vector<int>& log = shared->log;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kRounds; ++i) {
        if (!guardAll && t == 0) {
          ++counter;  // the missing lock
        } else if (i % 2 == 0) {
          LockScope scope(gate);
          LockScope again(gate);
          ++counter;
          log.push_back(t);
        } else {
          std::lock_guard<Gate> hold(gate);
          ++counter;
          log.push_back(t);
        }
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  return !guardAll ||
         (Check(counter == long{kThreads} * kRounds, "gate: counter") &&
          Check(log.size() == std::size_t{kThreads} * kRounds, "gate: log"));
}

// A frame handed back and forth by two automatic-reset events, and a
// configuration published to several readers by a manual-reset one.
// `writeLate` false; true writes the frame after Set: the control.
bool EventScenario(bool writeLate) {
  constexpr int kRounds = 2000;
  struct Shared {
    Event ready{false};
    Event done{false};
    int frame[16] = {};
    long sum = 0;
    int configuration[4] = {};
    int seen[3] = {};
  };
  std::unique_ptr<Shared> shared(new Shared);
  Event& ready = shared->ready;
  Event& done = shared->done;
  int(&frame)[16] = shared->frame;
  long& sum = shared->sum;
  bool ok = true;
  std::thread consumer([&] {
    for (int i = 0; i < kRounds; ++i) {
      if (!ready.Wait().IsOK()) return;
      sum = 0;
      for (int value : frame) sum += value;
      (void)done.Set();
    }
  });
  for (int i = 0; i < kRounds; ++i) {
    if (!writeLate) {
      for (int& value : frame) value = i;
      (void)ready.Set();
    } else {
      (void)ready.Set();
      for (int& value : frame) value = i;
    }
    if (!done.Wait().IsOK()) ok = false;
    if (!writeLate) ok = ok && sum == 16L * i;
  }
  consumer.join();

  Event published(true);
  int(&configuration)[4] = shared->configuration;
  int(&seen)[3] = shared->seen;
  std::vector<std::thread> readers;
  for (int& slot : seen) {
    readers.emplace_back([&] {
      if (published.Wait().IsOK()) slot = configuration[3];
    });
  }
  configuration[3] = 42;
  (void)published.Set();
  for (std::thread& reader : readers) reader.join();
  for (int value : seen) ok = ok && value == 42;
  return Check(writeLate || ok, "event: frames or configuration");
}

// A bounded ring between a producer and a consumer: one semaphore counts
// the free slots, one the full ones.
bool SemaphoreScenario() {
  constexpr int kSlots = 4;
  constexpr int kItems = 20000;
  Semaphore empty(kSlots, kSlots);
  Semaphore full(0, kSlots);
  struct Shared {
    std::uint64_t ring[kSlots] = {};
    std::uint64_t total = 0;
  };
  std::unique_ptr<Shared> shared(new Shared);
  std::uint64_t(&ring)[kSlots] = shared->ring;
  std::uint64_t& total = shared->total;
  std::thread consumer([&] {
    for (int i = 0; i < kItems; ++i) {
      if (!full.Wait().IsOK()) return;
      total += ring[i % kSlots];
      (void)empty.Release();
    }
  });
  for (int i = 0; i < kItems; ++i) {
    if (!empty.Wait().IsOK()) break;
    ring[i % kSlots] = static_cast<std::uint64_t>(i);
    (void)full.Release();
  }
  consumer.join();
  return Check(total == std::uint64_t{kItems} * (kItems - 1) / 2,
               "semaphore: total");
}

// "A frame is ready or stop was asked": a consumer waits for either event
// at once and reads what the producer wrote before it set the one it got.
bool WaitForAnyScenario() {
  constexpr int kFrames = 2000;
  struct Shared {
    Event ready{false};
    Event stop{false};
    Semaphore consumed{0, 1};
    long frame = 0;
    long total = 0;
    int reason = 0;  // why to stop
  };
  std::unique_ptr<Shared> shared(new Shared);
  Shared& s = *shared;
  std::thread consumer([&s] {
    KelvoBaseLib::DispatcherObject* const objects[] = {&s.stop, &s.ready};
    for (;;) {
      std::uint32_t which = 0;
      if (!KelvoBaseLib::DispatcherObject::WaitForAny_ms(objects, 2,
                                                         0xFFFFFFFFu, &which)
               .IsOK() ||
          which == 0) {
        break;
      }
      s.total += s.frame;
      (void)s.consumed.Release();
    }
  });
  for (int i = 1; i <= kFrames; ++i) {
    s.frame = i;
    (void)s.ready.Set();
    if (!s.consumed.Wait().IsOK()) break;
  }
  s.reason = 7;
  (void)s.stop.Set();
  consumer.join();
  return Check(s.total == long{kFrames} * (kFrames + 1) / 2 && s.reason == 7,
               "wait-for-any: frames");
}

// A frame of a pool: two workers each hold a reference and fill their half;
// the last release hands the frame to the pool's destination on whichever
// worker gave it back last, which reads both halves and queues it (under a
// gate, counted by a semaphore) for the main thread.
class Frame final : public Dynamic {
 public:
  ~Frame() override {
    if (gone != nullptr) (void)gone->Release();
  }

  Semaphore* gone = nullptr;  // released by the destructor
  int header = 0;
  int left = 0;
  int right = 0;
  long checked = 0;  // written by the destination
};

class Pool : public KelvoBaseLib::IMessageHandler {
 public:
  void HandleMessage(std::uintptr_t, Message* message) override {
    Frame* frame = static_cast<Frame*>(static_cast<Dynamic*>(message->source));
    frame->checked = frame->left + frame->right;
    {
      LockScope scope(gate_);
      queue_.push_back(frame);
    }
    (void)returned_.Release();
  }
  Frame* Take() {
    if (!returned_.Wait().IsOK()) return nullptr;
    LockScope scope(gate_);
    Frame* frame = queue_.back();
    queue_.pop_back();
    return frame;
  }

 private:
  Gate gate_;
  std::vector<Frame*> queue_;
  Semaphore returned_{0, 8};
};

// A worker: takes the frame it is handed, fills its half and gives its
// reference back, through the virtual call (into the library) or the
// caller-inlined one, as `inlined` says.
class Worker {
 public:
  explicit Worker(bool leftHalf) : leftHalf_(leftHalf) {
    thread_ = std::thread([this] { Run(); });
  }
  ~Worker() {
    Hand(nullptr, false);
    thread_.join();
  }
  void Hand(Frame* frame, bool inlined) {
    frame_ = frame;
    inlined_ = inlined;
    (void)handed_.Release();
  }

 private:
  void Run() {
    while (handed_.Wait().IsOK() && frame_ != nullptr) {
      Frame* frame = frame_;
      (leftHalf_ ? frame->left : frame->right) = frame->header + 1;
      if (inlined_) {
        frame->Unlock();
      } else {
        static_cast<ILockable*>(frame)->Unlock();
      }
    }
  }

  const bool leftHalf_;
  Semaphore handed_{0, 1};
  Frame* frame_ = nullptr;
  bool inlined_ = false;
  std::thread thread_;
};

bool DynamicScenario() {
  constexpr int kRounds = 2000;
  Pool pool;
  Frame* frame = new Frame;  // the main thread's one reference
  bool ok = true;
  {
    Worker left(true);
    Worker right(false);
    for (int i = 0; i < kRounds && ok; ++i) {
      frame->header = i;
      frame->left = frame->right = 0;
      (void)frame->destinations.Push(MessageDst(0, &pool));
      frame->Lock();  // one reference for each worker, the main thread's
                      // goes with them
      left.Hand(frame, i % 2 == 0);
      right.Hand(frame, i % 2 != 0);
      Frame* back = pool.Take();
      ok = back == frame && back->checked == 2L * (i + 1);
    }
  }
  // No destination left: the last release deletes the frame, after what
  // the workers wrote into it.
  Semaphore gone(0, 1);
  Worker last(true);
  frame->header = -1;
  frame->gone = &gone;
  last.Hand(frame, false);
  return Check(gone.Wait().IsOK() && ok, "dynamic: frames");
}

}  // namespace

int main(int argc, char** argv) {
  const char* scenario = argc == 2 ? argv[1] : "";
  bool ok;
  if (std::strcmp(scenario, "gate") == 0) {
    ok = GateScenario(true);
  } else if (std::strcmp(scenario, "event") == 0) {
    ok = EventScenario(false);
  } else if (std::strcmp(scenario, "semaphore") == 0) {
    ok = SemaphoreScenario();
  } else if (std::strcmp(scenario, "wait-for-any") == 0) {
    ok = WaitForAnyScenario();
  } else if (std::strcmp(scenario, "dynamic") == 0) {
    ok = DynamicScenario();
  } else if (std::strcmp(scenario, "control-gate") == 0) {
    ok = GateScenario(false);
  } else if (std::strcmp(scenario, "control-event") == 0) {
    ok = EventScenario(true);
  } else {
    std::fprintf(stderr, "usage: tsan_consumer <scenario>\n");
    return 2;
  }
  return ok ? 0 : 1;
}
