// SPDX-License-Identifier: Apache-2.0
#include "platform/linux/ThreadId.h"

#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "platform/Platform.h"

namespace KelvoBaseLib {
namespace platform_internal {

namespace {

// In a fork child only the forking thread lives on, under a new id; this
// runs on it there.
void ForgetThreadId() { tCachedThreadId = 0; }

}  // namespace

std::uint32_t FetchThreadId() {
  const auto id = static_cast<std::uint32_t>(syscall(SYS_gettid));
  // Registered before any thread keeps an id, so a kept id is always one
  // that a fork child forgets. The C library drops the handler when the
  // library is unloaded. Should the registration fail, nothing is kept and
  // every call asks the kernel.
  static const bool kForgottenInForkChild =
      pthread_atfork(nullptr, nullptr, &ForgetThreadId) == 0;
  if (kForgottenInForkChild) tCachedThreadId = id;
  return id;
}

std::uint32_t CurrentThreadId() { return CachedThreadId(); }

}  // namespace platform_internal
}  // namespace KelvoBaseLib
