// SPDX-License-Identifier: Apache-2.0
#include <KelvoBaseLib/Shareable.h>
// The exported definitions of Lock, Unlock and GetRefCount, which callers
// inline where they can.
#include <KelvoBaseLib/internal/ShareableInline.h>

namespace KelvoBaseLib {

Shareable::Shareable() noexcept : refCount_(1) {}

Shareable::~Shareable() {}

void Shareable::OnRelease() { delete this; }

}  // namespace KelvoBaseLib
