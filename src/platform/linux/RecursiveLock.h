// SPDX-License-Identifier: Apache-2.0
// RecursiveLock.h: the layout of the Linux backend's re-entrant lock in the
// storage a Gate keeps for it, for RecursiveLock.cpp and the white-box tests
// that set up a lock in a given state.

#ifndef KELVOBASELIB_SRC_PLATFORM_LINUX_RECURSIVELOCK_H_
#define KELVOBASELIB_SRC_PLATFORM_LINUX_RECURSIVELOCK_H_

#include <atomic>
#include <cstdint>

namespace KelvoBaseLib {
namespace platform_internal {

struct RecursiveLock {
  std::atomic<std::uint32_t> owner;  // KeptThreadId() of the owner, or 0
  std::atomic<std::uint32_t> word;   // the mutex: free, held, held with waiters
  std::uint32_t depth;               // ownerships; touched only by the owner
};

}  // namespace platform_internal
}  // namespace KelvoBaseLib

#endif  // KELVOBASELIB_SRC_PLATFORM_LINUX_RECURSIVELOCK_H_
