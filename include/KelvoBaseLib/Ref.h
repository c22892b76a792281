// SPDX-License-Identifier: Apache-2.0
// Ref.h: Ref<T>, a holder of one reference to a Shareable object, in the
// manner of an intrusive pointer.
//
//   Ref<Frame> frame = Ref<Frame>::Adopt(new Frame);  // no Lock: adopts
//   Ref<Frame> other = frame;                         // Lock: a second one
//   other.Reset();                                    // Unlock
//
// A Ref gives its reference back with Unlock when it is destroyed, reset or
// assigned another object; that Unlock may be the object's last release.
// Copying takes a new reference with Lock; moving passes the reference on
// and takes none. Adopt takes over a reference the caller already holds
// (the creator's first one, say) without taking another; Share takes a new
// one. T is Shareable or derives from it (or offers Lock and Unlock alike).
//
// Thread safety: one Ref is used by one thread at a time, like a plain
// pointer. Different Refs to the same object may be copied and destroyed on
// different threads at once, as Lock and Unlock allow.

#ifndef KELVOBASELIB_REF_H_
#define KELVOBASELIB_REF_H_

#include <cstddef>

namespace KelvoBaseLib {

// A holder of one reference to a shareable object, as the top of this file
// describes.
template <typename T>
class Ref {
 public:
  // Holds nothing.
  Ref() noexcept : object_(nullptr) {}
  Ref(std::nullptr_t) noexcept : object_(nullptr) {}  // NOLINT: like a pointer

  // Takes over one reference the caller holds; no Lock.
  static Ref Adopt(T* object) noexcept { return Ref(object, kAdopt); }
  // Takes a new reference with Lock (none for null).
  static Ref Share(T* object) { return Ref(object, kShare); }

  // Takes a new reference to the object `other` holds, with Lock.
  Ref(const Ref& other) : object_(other.object_) { LockHeld(); }
  template <typename U>
  Ref(const Ref<U>& other) : object_(other.Get()) {  // NOLINT: like a pointer
    LockHeld();
  }
  // Takes the reference `other` holds over; `other` holds nothing.
  Ref(Ref&& other) noexcept : object_(other.object_) {
    other.object_ = nullptr;
  }

  ~Ref() { UnlockHeld(); }

  // Holds a new reference to the object `other` holds, then gives the one
  // held before back.
  Ref& operator=(const Ref& other) {
    // Lock the new one first, so that assigning a Ref to itself, or to
    // another holder of the same object, never releases it.
    Ref copy(other);
    Swap(copy);
    return *this;
  }
  // Takes the reference `other` holds over, then gives the one held before
  // back; `other` holds nothing.
  Ref& operator=(Ref&& other) {
    Ref moved(static_cast<Ref&&>(other));
    Swap(moved);
    return *this;
  }
  // As Reset.
  Ref& operator=(std::nullptr_t) {
    Reset();
    return *this;
  }

  // Gives the reference back (if any) and holds nothing.
  void Reset() {
    T* held = object_;
    object_ = nullptr;
    if (held != nullptr) held->Unlock();
  }

  // Hands the reference to the caller, who gives it back with Unlock; the
  // Ref then holds nothing.
  T* Detach() noexcept {
    T* held = object_;
    object_ = nullptr;
    return held;
  }

  // Exchanges the objects held; no Lock and no Unlock.
  void Swap(Ref& other) noexcept {
    T* held = object_;
    object_ = other.object_;
    other.object_ = held;
  }

  // The object held, or null.
  T* Get() const noexcept { return object_; }
  // The object held.
  // REQUIRES: the Ref holds an object.
  T& operator*() const noexcept { return *object_; }
  // The object held, for member access.
  // REQUIRES: the Ref holds an object.
  T* operator->() const noexcept { return object_; }
  // True when the Ref holds an object.
  explicit operator bool() const noexcept { return object_ != nullptr; }

 private:
  enum Mode { kAdopt, kShare };
  Ref(T* object, Mode mode) : object_(object) {
    if (mode == kShare) LockHeld();
  }

  void LockHeld() {
    if (object_ != nullptr) object_->Lock();
  }
  void UnlockHeld() {
    if (object_ != nullptr) object_->Unlock();
  }

  T* object_;
};

// Whether two holders hold the same object (or both nothing), and whether a
// holder holds nothing.
template <typename T, typename U>
bool operator==(const Ref<T>& a, const Ref<U>& b) noexcept {
  return a.Get() == b.Get();
}
template <typename T, typename U>
bool operator!=(const Ref<T>& a, const Ref<U>& b) noexcept {
  return a.Get() != b.Get();
}
template <typename T>
bool operator==(const Ref<T>& a, std::nullptr_t) noexcept {
  return a.Get() == nullptr;
}
template <typename T>
bool operator!=(const Ref<T>& a, std::nullptr_t) noexcept {
  return a.Get() != nullptr;
}

}  // namespace KelvoBaseLib

#endif  // KELVOBASELIB_REF_H_
