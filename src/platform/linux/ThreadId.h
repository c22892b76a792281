// SPDX-License-Identifier: Apache-2.0
// ThreadId.h: the kernel's id of the calling thread, read without a call.
//
// The id is what names a lock's owner. Unlike an address in the thread's own
// memory, which the C library hands to the next thread as soon as a thread
// ends, the kernel gives a thread id to another thread only after the
// process has gone through the whole id space. Each thread asks the kernel
// once and keeps the answer; the child of a fork forgets it, since the
// forking thread has a new id there.

#ifndef KELVOBASELIB_SRC_PLATFORM_LINUX_THREADID_H_
#define KELVOBASELIB_SRC_PLATFORM_LINUX_THREADID_H_

#include <cstdint>

namespace KelvoBaseLib {
namespace platform_internal {

// 0 until the thread first asks. initial-exec makes it the thread pointer
// plus a fixed offset, where the default model of a shared library calls
// __tls_get_addr; four bytes of the static TLS that the C library keeps
// spare for libraries are its cost. Defined here with its constant
// initialiser, so that every reader sees that a thread needs no set-up for
// it and reads it directly, not through a wrapper call.
inline thread_local std::uint32_t tCachedThreadId
    __attribute__((tls_model("initial-exec"))) = 0;

// Asks the kernel and keeps the answer (and, on the first call in the
// process, arranges for a fork child to forget it). Out of line: a thread
// takes it once.
std::uint32_t FetchThreadId();

// Never 0 (no thread has id 0), unique among the threads alive in the
// system.
inline std::uint32_t CachedThreadId() {
  const std::uint32_t id = tCachedThreadId;
  return id != 0 ? id : FetchThreadId();
}

}  // namespace platform_internal
}  // namespace KelvoBaseLib

#endif  // KELVOBASELIB_SRC_PLATFORM_LINUX_THREADID_H_
