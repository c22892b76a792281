#include <KelvoBaseLib/Shareable.h>

#include "platform/Platform.h"

namespace KelvoBaseLib {

Shareable::Shareable() : refCount_(1) {}

Shareable::~Shareable() {}

void Shareable::Lock() { platform::AtomicIncrement(&refCount_); }

void Shareable::Unlock() {
  if (platform::AtomicDecrement(&refCount_) > 0) return;
  // Not above zero: the last reference went. Give the one reference to
  // OnRelease, which may delete the object, so this is the last access.
  platform::AtomicIncrement(&refCount_);
  OnRelease();
}

std::int32_t Shareable::GetRefCount() const {
  return platform::AtomicRead(&refCount_);
}

void Shareable::OnRelease() { delete this; }

}  // namespace KelvoBaseLib
