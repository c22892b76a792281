// SPDX-License-Identifier: Apache-2.0
#include <KelvoBaseLib/Lock.h>

namespace KelvoBaseLib {

LockScope::LockScope(ILockable* target) : target_(target), locked_(false) {
  target_->Lock();
  locked_ = true;
}

LockScope::LockScope(ILockable& target) : target_(&target), locked_(false) {
  target_->Lock();
  locked_ = true;
}

LockScope::~LockScope() {
  if (locked_) {
    locked_ = false;
    target_->Unlock();
  }
  target_ = nullptr;
}

// Neither operation consults the flag first: the caller keeps to the
// transitions documented in the header.
void LockScope::Lock() {
  target_->Lock();
  locked_ = true;
}

void LockScope::Unlock() {
  locked_ = false;
  target_->Unlock();
}

}  // namespace KelvoBaseLib
