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

// How Unlock gives its reference back: the atomic decrement, which
// returns the count left. The library's own copy also tells a race
// detector what the count orders (src/shared/Shareable.cpp defines it so);
// a caller's copy needs nothing more, since an instrumented caller's
// detector sees its atomic operations themselves.
#if !defined(KELVOBASELIB_SHAREABLE_GIVE_BACK)
#define KELVOBASELIB_SHAREABLE_GIVE_BACK(counter) \
  shared_internal::AtomicDecrement(counter)
#endif

KELVOBASELIB_CALLER_INLINE_BEGIN

namespace KelvoBaseLib {

KELVOBASELIB_CALLER_INLINE void Shareable::Lock() {
  (void)shared_internal::AtomicIncrement(&refCount_);
}

KELVOBASELIB_CALLER_INLINE void Shareable::Unlock() {
  if (KELVOBASELIB_SHAREABLE_GIVE_BACK(&refCount_) > 0) return;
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
