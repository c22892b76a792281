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

// What a thread has kept before it first asks: a value that no thread id
// takes (ids stay below 2^22) and that differs from 0, which a lock's
// owner word holds when the lock is free, so that a thread without a kept
// id never passes for a lock's owner.
constexpr std::uint32_t kNoThreadId = 0xFFFFFFFFu;

// Set in every id kept in a process with a ThreadSanitizer runtime
// (ThreadSanitizer.h), so that a lock learns from the id it reads anyway
// whether to tell TSan what it orders. The id proper is the rest.
constexpr std::uint32_t kTsanInProcessBit = 0x80000000u;

// kNoThreadId until the thread first asks. initial-exec makes it the thread
// pointer plus a fixed offset, where the default model of a shared library
// calls __tls_get_addr; four bytes of the static TLS that the C library
// keeps spare for libraries are its cost. Defined here with its constant
// initialiser, so that every reader sees that a thread needs no set-up for
// it and reads it directly, not through a wrapper call.
inline thread_local std::uint32_t tCachedThreadId
    __attribute__((tls_model("initial-exec"))) = kNoThreadId;

// Asks the kernel and keeps the answer, with kTsanInProcessBit where it
// belongs (and, on the first call in the process, arranges for a fork child
// to forget it). Returns what it kept. Out of line: a thread takes it once.
std::uint32_t FetchThreadId();

// The id the calling thread has kept: kNoThreadId until FetchThreadId has
// run on it (or again in a fork child), its id ever after.
inline std::uint32_t KeptThreadId() { return tCachedThreadId; }

// What KeptThreadId() returns once the thread has an id: never 0 (no thread
// has id 0) nor kNoThreadId, unique among the threads alive in the system.
inline std::uint32_t CachedThreadId() {
  const std::uint32_t id = KeptThreadId();
  return id != kNoThreadId ? id : FetchThreadId();
}

}  // namespace platform_internal
}  // namespace KelvoBaseLib

#endif  // KELVOBASELIB_SRC_PLATFORM_LINUX_THREADID_H_
