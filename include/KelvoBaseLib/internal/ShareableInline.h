// SPDX-License-Identifier: Apache-2.0
// ShareableInline.h: Shareable's counting, written once. Not part of the
// interface: Shareable.h includes this file so that callers inline it, and
// src/shared/Shareable.cpp includes it to emit the exported definitions (see
// KELVOBASELIB_CALLER_INLINE in Export.h).
//
// Lock, Unlock and GetRefCount stay virtual. A caller inlines them only
// where the call resolves to Shareable's own definition at compile time: a
// call on a class that does not override them and that the compiler knows
// to be the object's type (a final class, an object it constructed), or a
// qualified call (Shareable::Unlock() from an override). Every other call,
// through ILockable* or on a class whose subclasses may override, goes
// through the virtual table as before, so an override is never bypassed.

#ifndef KELVOBASELIB_INTERNAL_SHAREABLEINLINE_H_
#define KELVOBASELIB_INTERNAL_SHAREABLEINLINE_H_

#include <KelvoBaseLib/Export.h>
#include <KelvoBaseLib/Shareable.h>
#include <KelvoBaseLib/internal/AtomicCounter.h>

// The library's own copy of Unlock tells a race detector what the count
// orders (src/shared/Shareable.cpp defines these two); a caller's copy
// needs neither, since an instrumented caller's detector sees the atomic
// operations themselves. Both take the counter's address, the one such a
// detector keys the counter's own ordering by, so the two copies agree.
#if !defined(KELVOBASELIB_SHAREABLE_GIVING_BACK)
#define KELVOBASELIB_SHAREABLE_GIVING_BACK(counter) (void)0
#define KELVOBASELIB_SHAREABLE_LAST_GIVEN_BACK(counter) (void)0
#endif

KELVOBASELIB_CALLER_INLINE_BEGIN

namespace KelvoBaseLib {

KELVOBASELIB_CALLER_INLINE void Shareable::Lock() {
  (void)shared_internal::AtomicIncrement(&refCount_);
}

KELVOBASELIB_CALLER_INLINE void Shareable::Unlock() {
  KELVOBASELIB_SHAREABLE_GIVING_BACK(&refCount_);
  if (shared_internal::AtomicDecrement(&refCount_) > 0) return;
  KELVOBASELIB_SHAREABLE_LAST_GIVEN_BACK(&refCount_);
  // Not above zero: the last reference went. Give the one reference to
  // OnRelease, which may delete the object, so this is the last access.
  (void)shared_internal::AtomicIncrement(&refCount_);
  OnRelease();
}

KELVOBASELIB_CALLER_INLINE std::int32_t Shareable::GetRefCount() const {
  return shared_internal::AtomicRead(&refCount_);
}

}  // namespace KelvoBaseLib

KELVOBASELIB_CALLER_INLINE_END

#endif  // KELVOBASELIB_INTERNAL_SHAREABLEINLINE_H_
