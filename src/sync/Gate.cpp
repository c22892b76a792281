// SPDX-License-Identifier: Apache-2.0
#include <KelvoBaseLib/Lock.h>

#include "platform/Platform.h"

namespace KelvoBaseLib {

// The storage's size and alignment come from Lock.h; each backend's
// RecursiveLock.cpp checks that its lock fits them.
Gate::Gate() noexcept { platform_internal::RecursiveLockInit(lock_.bytes_); }

Gate::~Gate() { platform_internal::RecursiveLockDestroy(lock_.bytes_); }

void Gate::Lock() noexcept {
  platform_internal::RecursiveLockEnter(lock_.bytes_);
}

void Gate::Unlock() noexcept {
  platform_internal::RecursiveLockLeave(lock_.bytes_);
}

}  // namespace KelvoBaseLib
