// SPDX-License-Identifier: Apache-2.0
#include "WaitSupport.h"

#if defined(__linux__)
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#endif

namespace kelvo_test {
namespace {

#if defined(__linux__)
long CurrentThreadId() { return static_cast<long>(gettid()); }

// The scheduler state of one of our threads: 'S' while it sleeps, for
// instance on a futex; 'R' while it runs or spins.
char ThreadState(long threadId) {
  std::ifstream stat("/proc/self/task/" + std::to_string(threadId) + "/stat");
  std::string line;
  std::getline(stat, line);
  const std::string::size_type name_end = line.rfind(')');
  if (name_end == std::string::npos || name_end + 2 >= line.size()) return '?';
  return line[name_end + 2];
}

// Asleep now and still asleep a moment later: not merely passing through a
// short blocking call on its way to the wait.
bool IsAsleep(long threadId) {
  if (ThreadState(threadId) != 'S') return false;
  std::this_thread::sleep_for(std::chrono::milliseconds(2));
  return ThreadState(threadId) == 'S';
}
#else
long CurrentThreadId() { return 1; }
bool IsAsleep(long) { return true; }
#endif

}  // namespace

bool CanSeeBlockedThreads() {
#if defined(__linux__)
  return true;
#else
  return false;
#endif
}

Waiters::Waiters(KelvoBaseLib::DispatcherObject& object, int count,
                 std::uint32_t timeoutMs)
    : Waiters(count, timeoutMs, [&object](std::uint32_t ms) {
        return object.Wait_ms(ms).IsOK();
      }) {}

Waiters::Waiters(int count, std::uint32_t timeoutMs,
                 std::function<bool(std::uint32_t)> wait) {
  for (int i = 0; i < count; ++i) {
    slots_.push_back(std::make_unique<Slot>());
    Slot* slot = slots_.back().get();
    slot->thread = std::thread([this, slot, wait, timeoutMs] {
      slot->threadId = CurrentThreadId();
      const auto start = std::chrono::steady_clock::now();
      const bool ok = wait(timeoutMs);
      const auto elapsed = std::chrono::steady_clock::now() - start;
      if (ok) ++succeeded_;
      if (ok && elapsed < std::chrono::milliseconds(timeoutMs)) ++released_;
      ++finished_;
    });
  }
}

Waiters::~Waiters() { Join(); }

bool Waiters::AllBlocked() {
  for (const auto& slot : slots_) {
    if (!Eventually([&] {
          const long id = slot->threadId.load();
          return id != 0 && IsAsleep(id);
        })) {
      return false;
    }
  }
  return true;
}

void Waiters::Join() {
  for (const auto& slot : slots_) {
    if (slot->thread.joinable()) slot->thread.join();
  }
}

}  // namespace kelvo_test
