// SPDX-License-Identifier: Apache-2.0
// DispatcherObject.h: waitable kernel objects, the Event and the Semaphore.
//
// A DispatcherObject owns the handle of one waitable object of the operating
// system and lets callers wait on it, for ever or for a number of
// milliseconds. Event is a signal that threads set, reset and wait for;
// Semaphore is a bounded counter that threads release and wait on.
//
// Results: a wait gives OK only when the object was signalled; a timeout, a
// failed wait and a wait on an object that could not be created all give
// TIMEOUT. Event::Set and Event::Reset give OK or STATE_ERROR.
// Semaphore::Release returns true when it FAILED (the count was already at
// its maximum, or the semaphore does not exist) and false when it succeeded.
//
// Creation is not checked: when the operating system cannot create the
// object the handle stays null, and every later call fails as listed above.
// A Semaphore whose maximum is below 1, or whose initial count lies outside
// 0..maximum, is never created.
//
// Thread safety: any number of threads may wait on, set, reset and release
// the same object at once. Construction and destruction are the owner's:
// no other thread may use the object while it is constructed or destroyed
// (in particular, none may still be waiting on it). A thread whose wait
// succeeded may destroy the object at once, even while the thread whose Set
// or Release let it through has not yet returned from that call.
//
// Signals and waits: a Set of an automatic-reset event, or a Release, made
// while threads are blocked in a wait on the object releases one of those
// threads; a wait that begins afterwards cannot take that signal. What a
// thread wrote before a Set or Release that lets a wait succeed is visible
// to the thread whose wait succeeded, also when the event was already set.
// A timed wait that times out returns no earlier than its timeout.

#ifndef KELVOBASELIB_DISPATCHEROBJECT_H_
#define KELVOBASELIB_DISPATCHEROBJECT_H_

#include <KelvoBaseLib/Export.h>
#include <KelvoBaseLib/Result.h>

#include <cstdint>

namespace KelvoBaseLib {

// The base of the waitable objects: it owns one handle, closes it on
// destruction and waits on it. Only subclasses that create the kernel object
// construct one.
class KELVOBASELIB_API DispatcherObject {
 public:
  DispatcherObject(const DispatcherObject&) = delete;
  DispatcherObject& operator=(const DispatcherObject&) = delete;
  // Closes the handle, null included, and ignores the outcome.
  // REQUIRES: no other thread waits on the object or calls it later; a
  // thread still returning from the Set or Release that ended this thread's
  // wait is fine.
  virtual ~DispatcherObject();

  // Wait_ms(0xFFFFFFFF), dispatched on the dynamic type: a subclass that
  // overrides Wait_ms changes Wait with it.
  virtual Result Wait();
  // Waits until the object is signalled or `timeout_ms` milliseconds have
  // passed. 0 tests the object and returns at once; 0xFFFFFFFF waits without
  // limit; every other value is a finite wait. A successful wait on a
  // semaphore or an automatic-reset event takes the signal it saw.
  virtual Result Wait_ms(std::uint32_t timeout_ms);
  // Waits until one of objects[0..count) is signalled or `timeout_ms` passes
  // (0 and 0xFFFFFFFF as in Wait_ms; a wait that runs out takes nothing and
  // returns TIMEOUT no earlier than its timeout). On OK, `*signalled` is the
  // index of the object taken: the lowest of those signalled at the call.
  // Exactly one object is taken, as its own Wait_ms would (one count of a
  // semaphore, the signal of an automatic-reset event; a manual-reset event
  // stays set); the others are untouched. The same object may appear twice;
  // the lower index is reported. A signal from a Set or Release while the
  // thread waits goes to it or to a thread that waited before it. Waits on
  // the objects' handles: an override of Wait_ms is not called.
  // INVALID_ARGUMENT, with nothing taken and `*signalled` unchanged, for a
  // null `objects` or `signalled`, a count of 0 or above 64, a null entry or
  // an object that could not be created.
  static Result WaitForAny_ms(DispatcherObject* const* objects,
                              std::uint32_t count, std::uint32_t timeout_ms,
                              std::uint32_t* signalled);

 protected:
  // The handle is null until the subclass stores one.
  DispatcherObject();
  // Stores the handle the subclass created (null when creation failed). A
  // subclass stores one handle in the object's life; an earlier one is not
  // closed.
  // REQUIRES: no other thread uses the object yet.
  void InitHandle(void* handle);
  void* GetHandle() const { return handle_; }

 private:
  void* handle_;
};

// A signal. A manual-reset event stays set, and every wait on it succeeds,
// until Reset; an automatic-reset event lets exactly one wait succeed per Set
// and is not set again until the next Set. Setting a set event succeeds and
// changes nothing. An event starts not set.
class KELVOBASELIB_API Event : public DispatcherObject {
 public:
  explicit Event(bool manualReset);
  ~Event() override;

  // OK, or STATE_ERROR when the event does not exist.
  Result Set();
  // Makes the event not set. OK, or STATE_ERROR when the event does not exist.
  Result Reset();
};

// A counter between 0 and a maximum. A wait succeeds when the count is above
// 0 and takes one from it; Release adds one.
class KELVOBASELIB_API Semaphore : public DispatcherObject {
 public:
  Semaphore(std::int32_t initialCount, std::int32_t maximumCount);
  ~Semaphore() override;

  // Adds one to the count. Returns true on FAILURE: the count was already at
  // its maximum (it stays there) or the semaphore does not exist. Returns
  // false when the count was raised.
  bool Release();
};

}  // namespace KelvoBaseLib

#endif  // KELVOBASELIB_DISPATCHEROBJECT_H_
