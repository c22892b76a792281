// SPDX-License-Identifier: Apache-2.0
// The lock interface's own members. They are out of line so that the
// library exports them, with the interface's virtual table and type
// information: a derived class in another module binds to one copy.

#include <KelvoBaseLib/Lock.h>

namespace KelvoBaseLib {

ILockable::ILockable() noexcept = default;

ILockable::ILockable(const ILockable& /*other*/) noexcept {}

ILockable& ILockable::operator=(const ILockable& /*other*/) noexcept {
  return *this;
}

ILockable::~ILockable() = default;

}  // namespace KelvoBaseLib
