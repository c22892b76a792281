// SPDX-License-Identifier: Apache-2.0
// Dynamic buffers recycled through their destinations by many threads.
//
// Fewer buffers than threads, so the threads compete for them. A buffer
// taken from the pool gets two destinations: the pool at the bottom and a
// publishing stage on top. The filler's last release hands it to the stage
// (on the filler's thread), which shares it with several readers at once by
// taking a reference for each; the last reader to give its reference back,
// on whichever thread that is, hands it to the pool. Every hand-over is
// checked (one reference, the expected destinations left, the buffer in the
// expected state, the payload whole), and the counts must balance: every
// buffer taken is staged once, read by every reader and returned once, and
// no buffer is destroyed before the pool.

#include <KelvoBaseLib/Lock.h>
#include <KelvoBaseLib/Shareable.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <memory>
#include <thread>
#include <vector>

#include "StressSupport.h"

namespace KelvoBaseLib {
namespace {

constexpr int kThreads = 8;
constexpr int kBuffers = 5;
constexpr int kReaders = 3;  // references the stage hands out per buffer
constexpr std::uintptr_t kPoolContext = 0xB001;
constexpr std::uintptr_t kStageContext = 0x57A6E;

enum State : int { kFree, kFilling, kPublished };

class Buffer : public Dynamic {
 public:
  Buffer(int bufferId, std::atomic<int>* destructions)
      : id(bufferId), destructions_(destructions) {}
  ~Buffer() override { destructions_[id].fetch_add(1); }

  static Buffer* From(const Message* message) {
    return static_cast<Buffer*>(static_cast<Dynamic*>(message->source));
  }

  bool PayloadIsWhole() const {
    return std::all_of(
        std::begin(payload), std::end(payload),
        [this](std::uint32_t word) { return word == payload[0]; });
  }

  const int id;
  std::atomic<int> state{kFree};
  std::uint32_t payload[32] = {};

 private:
  std::atomic<int>* destructions_;
};

// Gate-protected queue of buffers, each entry carrying one reference.
class Shelf {
 public:
  void Put(Buffer* buffer) {
    LockScope hold(gate_);
    queue_.push_back(buffer);
  }
  Buffer* Take() {
    LockScope hold(gate_);
    if (queue_.empty()) return nullptr;
    Buffer* buffer = queue_.front();
    queue_.pop_front();
    return buffer;
  }

 private:
  Gate gate_;
  std::deque<Buffer*> queue_;
};

std::atomic<long> gFaults{0};

void Expect(bool condition) {
  if (!condition) gFaults.fetch_add(1);
}

class Pool : public IMessageHandler {
 public:
  Pool(IMessageHandler* stage, std::atomic<int>* destructions) : stage_(stage) {
    for (int i = 0; i < kBuffers; ++i)
      free_.push_back(new Buffer(i, destructions));
  }
  ~Pool() override {
    for (Buffer* buffer : free_) buffer->Unlock();  // no destination: destroyed
  }

  // A buffer with the caller's one reference, or null when all are out.
  Buffer* Acquire() {
    LockScope hold(gate_);
    if (free_.empty()) return nullptr;
    Buffer* buffer = free_.back();
    free_.pop_back();
    // Pushed while the pool holds the buffer, before any other thread can
    // reach it.
    Expect(buffer->destinations.Push(MessageDst(kPoolContext, this)).IsOK());
    Expect(buffer->destinations.Push(MessageDst(kStageContext, stage_)).IsOK());
    Expect(buffer->state.exchange(kFilling) == kFree);
    ++acquired_;
    return buffer;
  }

  // The last reader's release.
  void HandleMessage(std::uintptr_t context, Message* message) override {
    Buffer* buffer = Buffer::From(message);
    Expect(context == kPoolContext);
    Expect(buffer->GetRefCount() == 1);
    Expect(buffer->destinations.IsEmpty());
    Expect(buffer->state.exchange(kFree) == kPublished);
    Expect(buffer->PayloadIsWhole());
    LockScope hold(gate_);
    free_.push_back(buffer);
    ++returned_;
  }

  // Read once the threads are joined.
  std::vector<Buffer*> free_;
  long acquired_ = 0;
  long returned_ = 0;

 private:
  IMessageHandler* stage_;
  Gate gate_;
};

class Stage : public IMessageHandler {
 public:
  explicit Stage(Shelf* shelf) : shelf_(shelf) {}

  // The filler's release: share the buffer with kReaders readers.
  void HandleMessage(std::uintptr_t context, Message* message) override {
    Buffer* buffer = Buffer::From(message);
    Expect(context == kStageContext);
    Expect(buffer->GetRefCount() == 1);
    Expect(buffer->destinations.count == 1 &&
           buffer->destinations.entries[0].HasContext(kPoolContext));
    Expect(buffer->state.exchange(kPublished) == kFilling);
    Expect(buffer->PayloadIsWhole());
    staged_.fetch_add(1);
    for (int i = 1; i < kReaders; ++i) buffer->Lock();
    // Nothing of the buffer is touched once the first entry is out: its last
    // reader may return it to the pool at once.
    for (int i = 0; i < kReaders; ++i) shelf_->Put(buffer);
  }

  std::atomic<long> staged_{0};

 private:
  Shelf* shelf_;
};

TEST(DynamicRecycleStressTest,
     BuffersPassStageReadersAndPoolWithCountsConserved) {
  const long rounds = kelvo_test::Scaled(20000);
  gFaults = 0;
  std::atomic<int> destructions[kBuffers] = {};
  Shelf shelf;
  Stage stage(&shelf);
  std::unique_ptr<Pool> pool(new Pool(&stage, destructions));
  std::atomic<long> reads{0};

  kelvo_test::StartLine start(kThreads);
  auto threads = kelvo_test::StartTogether(kThreads, start, [&](int t) {
    for (long round = 0; round < rounds; ++round) {
      if (Buffer* buffer = pool->Acquire()) {
        std::fill(std::begin(buffer->payload), std::end(buffer->payload),
                  static_cast<std::uint32_t>(t << 24 | round));
        buffer->Unlock();  // to the stage, on this thread
      } else {
        std::this_thread::yield();
      }
      for (int i = 0; i < kReaders; ++i) {
        Buffer* buffer = shelf.Take();
        if (buffer == nullptr) break;
        Expect(buffer->state.load() == kPublished);
        Expect(buffer->PayloadIsWhole());
        reads.fetch_add(1);
        buffer->Unlock();  // the last reader's goes to the pool
      }
    }
  });
  kelvo_test::JoinAll(threads);
  while (Buffer* left = shelf.Take()) {
    reads.fetch_add(1);
    left->Unlock();
  }

  EXPECT_EQ(gFaults.load(), 0);
  EXPECT_GT(pool->acquired_, 0);
  EXPECT_EQ(stage.staged_.load(), pool->acquired_);
  EXPECT_EQ(reads.load(), pool->acquired_ * kReaders);
  EXPECT_EQ(pool->returned_, pool->acquired_);
  ASSERT_EQ(pool->free_.size(), static_cast<std::size_t>(kBuffers));
  for (Buffer* buffer : pool->free_) {
    EXPECT_EQ(buffer->GetRefCount(), 1);
    EXPECT_TRUE(buffer->destinations.IsEmpty());
  }
  for (const std::atomic<int>& count : destructions) EXPECT_EQ(count.load(), 0);
  pool.reset();
  for (const std::atomic<int>& count : destructions) EXPECT_EQ(count.load(), 1);

  // Per buffer taken: two pushes, the release to the stage, kReaders - 1
  // references taken there and kReaders given back, the last one to the pool.
  const long operations = stage.staged_.load() * (2 + 1 + 2 * kReaders - 1);
  RecordProperty("operations", static_cast<int>(operations));
  std::printf("[   stress ] %ld buffers recycled, %ld reference operations\n",
              stage.staged_.load(), operations);
}

}  // namespace
}  // namespace KelvoBaseLib
