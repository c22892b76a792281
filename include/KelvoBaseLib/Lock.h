// SPDX-License-Identifier: Apache-2.0
// Lock.h: the lock interface, the Gate lock and the LockScope holder.
//
// ILockable is anything that can be taken and given back. Gate implements it
// as mutual exclusion between threads; Shareable (Shareable.h) implements it
// as reference counting. LockScope holds any ILockable for a scope.
//
// Exceptions: nothing here throws. ILockable's Lock and Unlock are not
// noexcept, so that implementations outside the library keep their own
// choice (a last release may run a handler that throws); Gate's are, and so
// must an override of them be.
//
// Thread safety:
//   - Gate is the library's mutual exclusion. While one thread owns a gate,
//     Lock on any other thread blocks until the owner has called Unlock as
//     many times as it called Lock. The owner may call Lock again without
//     blocking (the gate is re-entrant, counted per Lock). A gate must not be
//     destroyed while a thread owns it or waits for it. A thread that ends
//     while it owns a gate leaves it owned. The owner holds a gate at most
//     2^31 - 1 times at once (Gate::Lock says what going past does).
//   - fork: a child made by a thread that owns a gate finds the gate owned
//     by no thread of its own (its one thread is another thread to the
//     gate), as with a recursive pthread mutex: Lock blocks there for ever
//     and Unlock does nothing. Give gates back before forking, or only exec
//     in the child.
//   - A LockScope is used by one thread at a time; over a Gate, its Unlock
//     and its destructor run on the thread that took the gate.

#ifndef KELVOBASELIB_LOCK_H_
#define KELVOBASELIB_LOCK_H_

#include <KelvoBaseLib/Export.h>

#include <cstddef>

namespace KelvoBaseLib {

namespace lock_internal {
// The bytes a Gate keeps for the platform's lock: the one statement of this
// size, part of Gate's layout. The platform layer reads it from here and
// each backend checks that its lock fits.
#if defined(_WIN32)
// A CRITICAL_SECTION: 24 bytes on 32-bit Windows, 40 on 64-bit.
constexpr std::size_t kLockStorageSize = sizeof(void*) == 4 ? 24 : 40;
#else
// Owner word, wait word and ownership count.
constexpr std::size_t kLockStorageSize = sizeof(void*) + 8;
#endif
// The storage is a union with a pointer, so it is aligned as one.
constexpr std::size_t kLockStorageAlignment = alignof(void*);
}  // namespace lock_internal

// The two-operation lock interface. A caller pairs each Lock with exactly one
// Unlock; neither reports failure.
class KELVOBASELIB_API ILockable {
 public:
  // Construction only establishes the dynamic type; there is no state.
  ILockable() noexcept;
  ILockable(const ILockable& other) noexcept;
  // Changes nothing; returns *this.
  ILockable& operator=(const ILockable& other) noexcept;
  virtual ~ILockable();

  // Takes the object (a Gate: owns it; a Shareable: a reference to it).
  virtual void Lock() = 0;
  // Gives back what one Lock took.
  virtual void Unlock() = 0;
};

// Blocking, re-entrant mutual exclusion between the threads of a process:
// a critical section on Windows, a lock of the library's own elsewhere.
class KELVOBASELIB_API Gate : public ILockable {
 public:
  Gate() noexcept;
  Gate(const Gate&) = delete;
  Gate& operator=(const Gate&) = delete;
  ~Gate() override;

  // Returns once the calling thread owns the gate; blocks while another
  // thread owns it.
  // REQUIRES: the calling thread holds the gate fewer than 2^31 - 1 times
  // (try_lock's successes count too). One ownership more wraps the count,
  // and another thread may then take the gate from its owner; the library's
  // checking builds (built with AddressSanitizer or ThreadSanitizer) end
  // the process there instead.
  void Lock() noexcept override;
  // Gives back one ownership taken by the calling thread. Called by a
  // thread that does not own the gate, it does nothing.
  void Unlock() noexcept override;

  // The standard Lockable names, so that std::lock_guard, std::unique_lock,
  // std::scoped_lock and std::condition_variable_any take a gate as they
  // take a std::recursive_mutex. lock and unlock are Lock and Unlock.
  // try_lock takes the gate if that needs no waiting and tells whether the
  // caller now owns it; the owner always succeeds (up to the limit of
  // Lock), and each success needs its own unlock. Waiting on a
  // std::condition_variable_any gives back a single ownership, so the waiter
  // must hold the gate exactly once.
  void lock() noexcept { Lock(); }
  bool try_lock() noexcept;
  void unlock() noexcept { Unlock(); }

 private:
  // Storage for the platform's lock, sized and aligned for it; the backends
  // check both, so no platform type appears here.
  union {
    void* alignment_;
    unsigned char bytes_[lock_internal::kLockStorageSize];
  } lock_;
};

// Holds a lockable for the life of a scope: locks it on construction, gives
// it back on destruction unless the scope's own Unlock gave it back first.
//
//   state     event         to        calls on the target
//   (none)    construction  Held      Lock
//   Held      Unlock        Released  Unlock
//   Released  Lock          Held      Lock
//   Held      destruction   (ended)   Unlock
//   Released  destruction   (ended)   none
//
// Callers keep to these transitions; the scope does not check them. The
// target must be valid and outlive the scope; it is not tested for null.
// The destructor is noexcept, as destructors are: if the target's Unlock
// throws from there (a release handler of a shareable object, say), the
// program ends. Give the target back with Unlock first where that matters.
class KELVOBASELIB_API LockScope : public ILockable {
 public:
  // Locks `target` and holds it (Held in the table above).
  explicit LockScope(ILockable* target);
  explicit LockScope(ILockable& target);
  // A scope is not copied: one holds the target.
  LockScope(const LockScope&) = delete;
  LockScope& operator=(const LockScope&) = delete;
  ~LockScope() override;

  // Locks the target again: from Released to Held.
  void Lock() override;
  // Gives the target back: from Held to Released.
  void Unlock() override;

 private:
  ILockable* target_;
  bool locked_;
};

}  // namespace KelvoBaseLib

#endif  // KELVOBASELIB_LOCK_H_
