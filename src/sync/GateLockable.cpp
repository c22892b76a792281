// SPDX-License-Identifier: Apache-2.0
// The part of Gate's standard Lockable names that the header cannot define:
// taking the gate without waiting needs the platform's lock.

#include <KelvoBaseLib/Lock.h>

#include "platform/Platform.h"

namespace KelvoBaseLib {

bool Gate::try_lock() noexcept {
  return platform_internal::RecursiveLockTryEnter(lock_.bytes_);
}

}  // namespace KelvoBaseLib
