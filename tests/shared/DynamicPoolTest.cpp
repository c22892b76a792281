// SPDX-License-Identifier: Apache-2.0
// A pool of reusable buffers: the pool hands a buffer out with itself as the
// buffer's release destination, so the buffer comes back to it on its last
// release, whichever thread gives that back.

#include <KelvoBaseLib/Shareable.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <thread>
#include <vector>

namespace KelvoBaseLib {
namespace {

constexpr int kBuffers = 8;
constexpr std::uintptr_t kPoolContext = 0x5EED;

class PooledBuffer : public Dynamic {
 public:
  PooledBuffer(int bufferId, std::atomic<int>* destructions)
      : id(bufferId), destructions_(destructions) {}
  ~PooledBuffer() override { destructions_[id].fetch_add(1); }

  const int id;
  std::atomic<bool> handedOut{false};
  std::uint32_t payload[16] = {};

 private:
  std::atomic<int>* destructions_;
};

class BufferPool : public IMessageHandler {
 public:
  explicit BufferPool(std::atomic<int>* destructions) {
    free_.reserve(kBuffers);
    for (int i = 0; i < kBuffers; ++i) {
      free_.push_back(new PooledBuffer(i, destructions));
    }
  }

  // Buffers out of the pool when it is destroyed are lost to it.
  ~BufferPool() override {
    for (PooledBuffer* buffer : free_) buffer->Unlock();  // no destination
  }

  // A buffer with one reference for the caller, or null when all are out.
  PooledBuffer* Acquire() {
    LockScope hold(gate_);
    if (free_.empty()) return nullptr;
    PooledBuffer* buffer = free_.back();
    free_.pop_back();
    // Pushed before the buffer leaves the pool's lock, so before any other
    // thread can give back its last reference.
    if (buffer->destinations.Push(MessageDst(kPoolContext, this)).IsFailure()) {
      ++faults_;
    }
    if (buffer->handedOut.exchange(true)) ++faults_;
    ++acquired_;
    return buffer;
  }

  void HandleMessage(std::uintptr_t context, Message* message) override {
    PooledBuffer* buffer =
        static_cast<PooledBuffer*>(static_cast<Dynamic*>(message->source));
    LockScope hold(gate_);
    if (context != kPoolContext || buffer->GetRefCount() != 1 ||
        !buffer->destinations.IsEmpty() || !buffer->handedOut.exchange(false)) {
      ++faults_;
    }
    free_.push_back(buffer);  // the pool now holds the one reference
    ++returned_;
  }

  // Read once the users' threads are joined.
  std::vector<PooledBuffer*> free_;
  long acquired_ = 0;
  long returned_ = 0;
  long faults_ = 0;

 private:
  Gate gate_;
};

// Buffers passed between the users' threads, each with a reference taken
// for the receiver.
class HandOff {
 public:
  void Put(PooledBuffer* buffer) {
    LockScope hold(gate_);
    queue_.push_back(buffer);
  }
  PooledBuffer* Take() {
    LockScope hold(gate_);
    if (queue_.empty()) return nullptr;
    PooledBuffer* buffer = queue_.front();
    queue_.pop_front();
    return buffer;
  }

 private:
  Gate gate_;
  std::deque<PooledBuffer*> queue_;
};

TEST(DynamicPoolTest, BuffersComeBackFromEveryThreadAndDieOnce) {
  constexpr int kThreads = 4;
  constexpr int kRounds = 5000;
  std::atomic<int> destructions[kBuffers] = {};
  std::unique_ptr<BufferPool> pool(new BufferPool(destructions));
  HandOff handOff;
  std::atomic<long> payloadFaults{0};

  std::vector<std::thread> users;
  for (int t = 0; t < kThreads; ++t) {
    users.emplace_back([&, t] {
      for (int round = 0; round < kRounds; ++round) {
        PooledBuffer* buffer = pool->Acquire();
        if (buffer != nullptr) {
          const std::uint32_t stamp =
              static_cast<std::uint32_t>(t << 16 | round);
          std::fill(std::begin(buffer->payload), std::end(buffer->payload),
                    stamp);
          buffer->Lock();  // the receiver's reference
          handOff.Put(buffer);
          buffer->Unlock();  // this thread's; the last release may be here
        } else {
          std::this_thread::yield();
        }
        if (PooledBuffer* received = handOff.Take()) {
          const std::uint32_t first = received->payload[0];
          for (std::uint32_t word : received->payload) {
            if (word != first) ++payloadFaults;
          }
          received->Unlock();  // or the last release may be here
        }
      }
    });
  }
  for (std::thread& user : users) user.join();
  while (PooledBuffer* left = handOff.Take()) left->Unlock();

  EXPECT_EQ(pool->faults_, 0);
  EXPECT_EQ(payloadFaults.load(), 0);
  EXPECT_GT(pool->acquired_, 0);
  EXPECT_EQ(pool->returned_, pool->acquired_);
  ASSERT_EQ(pool->free_.size(), static_cast<std::size_t>(kBuffers));
  std::vector<int> ids;
  for (PooledBuffer* buffer : pool->free_) {
    ids.push_back(buffer->id);
    EXPECT_EQ(buffer->GetRefCount(), 1);
  }
  std::sort(ids.begin(), ids.end());
  for (int i = 0; i < kBuffers; ++i) EXPECT_EQ(ids[i], i);
  for (const std::atomic<int>& count : destructions) EXPECT_EQ(count.load(), 0);

  pool.reset();
  for (const std::atomic<int>& count : destructions) EXPECT_EQ(count.load(), 1);
}

}  // namespace
}  // namespace KelvoBaseLib
