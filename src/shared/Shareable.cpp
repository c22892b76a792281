// SPDX-License-Identifier: Apache-2.0
#include <KelvoBaseLib/Shareable.h>

#include "platform/ThreadSanitizer.h"

// Every reference given back releases what its holder did with the object,
// and the last one acquires all of it before OnRelease hands the object on
// or deletes it. (Callers' inlined copies leave these out.)
#define KELVOBASELIB_SHAREABLE_GIVING_BACK(counter) \
  platform_internal::TsanRelease(counter)
#define KELVOBASELIB_SHAREABLE_LAST_GIVEN_BACK(counter) \
  platform_internal::TsanAcquire(counter)

// The exported definitions of Lock, Unlock and GetRefCount, which callers
// inline where they can.
#include <KelvoBaseLib/internal/ShareableInline.h>

namespace KelvoBaseLib {

Shareable::Shareable() : refCount_(1) {}

Shareable::~Shareable() {}

void Shareable::OnRelease() { delete this; }

}  // namespace KelvoBaseLib
