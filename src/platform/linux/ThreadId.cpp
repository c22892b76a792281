// SPDX-License-Identifier: Apache-2.0
#include "platform/linux/ThreadId.h"

#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "platform/Platform.h"
#include "platform/ThreadSanitizer.h"

namespace KelvoBaseLib {
namespace platform_internal {

namespace {

// In a fork child only the forking thread lives on, under a new id; this
// runs on it there.
void ForgetThreadId() { tCachedThreadId = kNoThreadId; }

}  // namespace

std::uint32_t FetchThreadId() {
  const std::uint32_t id = static_cast<std::uint32_t>(syscall(SYS_gettid)) |
                           (TsanInProcess() ? kTsanInProcessBit : 0);
  // Registered before any thread keeps an id, so a kept id is always one
  // that a fork child forgets. The C library drops the handler when the
  // library is unloaded. The id is kept even if the registration failed
  // (for want of memory): the lock relies on a kept id, and a fork child's
  // thread would then go by its parent thread's id, which no thread of the
  // child can have while that thread lives.
  static const int kRegistration =
      pthread_atfork(nullptr, nullptr, &ForgetThreadId);
  (void)kRegistration;
  tCachedThreadId = id;
  return id;
}

std::uint32_t CurrentThreadId() {
  return CachedThreadId() & ~kTsanInProcessBit;
}

}  // namespace platform_internal
}  // namespace KelvoBaseLib
