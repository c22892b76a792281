// SPDX-License-Identifier: Apache-2.0
#include <KelvoBaseLib/Lock.h>

#include "platform/Platform.h"

namespace KelvoBaseLib {

Gate::Gate() noexcept {
  // The storage in the header is fixed per target; the backend's lock must
  // fit it.
  static_assert(sizeof(lock_) >= platform_internal::kRecursiveLockSize,
                "Gate's storage holds the platform's lock");
  static_assert(
      alignof(decltype(lock_)) >= platform_internal::kRecursiveLockAlignment,
      "Gate's storage is aligned for the platform's lock");
  platform_internal::RecursiveLockInit(lock_.bytes_);
}

Gate::~Gate() { platform_internal::RecursiveLockDestroy(lock_.bytes_); }

void Gate::Lock() noexcept {
  platform_internal::RecursiveLockEnter(lock_.bytes_);
}

void Gate::Unlock() noexcept {
  platform_internal::RecursiveLockLeave(lock_.bytes_);
}

}  // namespace KelvoBaseLib
