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
//
// Event loops: each platform lets a loop wait for these objects beside its
// sockets and timers.
//   - Windows: the object is a kernel handle (GetHandle, for a subclass to
//     hand out) that WaitForMultipleObjects, RegisterWaitForSingleObject and
//     the loops built on them wait for. Such a wait TAKES what it finds, as
//     Wait_ms does: an automatic-reset event's signal, a semaphore's count.
//   - Linux: GetPollDescriptor gives a file descriptor that poll, epoll and
//     the loops built on them (GLib, libuv, asio, Qt's socket notifiers)
//     see readable exactly while the object is available. Polling TAKES
//     NOTHING: the loop then takes the object with Wait_ms(0), which may
//     find it taken by another thread first, as with any test.

#ifndef KELVOBASELIB_DISPATCHEROBJECT_H_
#define KELVOBASELIB_DISPATCHEROBJECT_H_

#include <KelvoBaseLib/Export.h>
#include <KelvoBaseLib/Result.h>

#include <chrono>
#include <cstdint>
#include <limits>
#include <ratio>
#include <type_traits>

namespace KelvoBaseLib {

namespace sync_internal {

// The timeout that waits without limit; every duration that reaches it in
// milliseconds waits so.
constexpr std::uint32_t kWaitForeverMs = 0xFFFFFFFFu;

// A floating-point duration in whole milliseconds, rounded up. Negative ones
// and NaN give 0; infinite and too long ones kWaitForeverMs.
template <class Rep, class Period>
std::uint32_t TimeoutMs(const std::chrono::duration<Rep, Period>& timeout,
                        std::true_type /*floating point*/) noexcept {
  if (!(timeout.count() > Rep(0))) return 0;
  // Converted in the duration's own precision, as duration_cast does, so
  // that 0.001 s is 1 ms and not 1 ms and a little more.
  const long double ms = static_cast<long double>(
      std::chrono::duration<Rep, std::milli>(timeout).count());
  if (!(ms <= kWaitForeverMs - 1.0L)) return kWaitForeverMs;
  const std::uint32_t whole = static_cast<std::uint32_t>(ms);
  return static_cast<long double>(whole) < ms ? whole + 1 : whole;
}

// An integral duration in whole milliseconds, rounded up: 0 for negative
// ones, kWaitForeverMs for those that reach it. Divides before it
// multiplies, so no count of any width overflows.
template <class Rep, class Period>
std::uint32_t TimeoutMs(const std::chrono::duration<Rep, Period>& timeout,
                        std::false_type /*integral*/) noexcept {
  static_assert(std::is_integral<Rep>::value,
                "a duration counted in an integer or a floating-point type");
  // One tick is num / den milliseconds.
  typedef std::ratio_divide<Period, std::milli> TickMs;
  static_assert(TickMs::den <= std::numeric_limits<std::uintmax_t>::max() /
                                   (TickMs::num + 1),
                "a period whose milliseconds are counted without overflow");
  typedef typename std::common_type<Rep, std::uintmax_t>::type Wide;
  if (timeout.count() <= Rep(0)) return 0;
  const Wide ticks = static_cast<Wide>(timeout.count());
  const Wide num = static_cast<Wide>(TickMs::num);
  const Wide den = static_cast<Wide>(TickMs::den);
  const Wide whole = ticks / den;
  if (whole >= (kWaitForeverMs + num - 1) / num) return kWaitForeverMs;
  // whole * num is now below kWaitForeverMs; the rest of the ticks adds at
  // most num.
  const Wide ms = whole * num + ((ticks % den) * num + den - 1) / den;
  return ms >= kWaitForeverMs ? kWaitForeverMs : static_cast<std::uint32_t>(ms);
}

// What WaitFor passes to Wait_ms for `timeout`.
template <class Rep, class Period>
std::uint32_t TimeoutMs(
    const std::chrono::duration<Rep, Period>& timeout) noexcept {
  return TimeoutMs(
      timeout, std::integral_constant<
                   bool, std::chrono::treat_as_floating_point<Rep>::value>());
}

}  // namespace sync_internal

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
  // Wait_ms for `timeout`, rounded up to whole milliseconds, so that a wait
  // never ends early: 1 us waits 1 ms. A timeout of 0xFFFFFFFF ms or more
  // (an infinite floating-point one included) waits without limit; a
  // negative one (or NaN) tests the object, as 0 does. Any std::chrono
  // duration, of any count type, without overflow.
  template <class Rep, class Period>
  Result WaitFor(const std::chrono::duration<Rep, Period>& timeout) {
    return Wait_ms(sync_internal::TimeoutMs(timeout));
  }
  // Waits until one of objects[0..count) is signalled or `timeout_ms` passes
  // (0 and 0xFFFFFFFF as in Wait_ms; a wait that runs out takes nothing and
  // returns TIMEOUT no earlier than its timeout). On OK, `*signalled` is the
  // index of the object taken: the lowest of those signalled at the call.
  // Exactly one object is taken, as its own Wait_ms would (one count of a
  // semaphore, the signal of an automatic-reset event; a manual-reset event
  // stays set); the others are untouched. The same object may appear twice;
  // the lower index is reported. A Set or Release made while the thread
  // waits gives its signal to a thread that is waiting when the call
  // returns, never to a wait that begins after that. Waits on the objects'
  // handles: an override of Wait_ms is not called.
  // INVALID_ARGUMENT, with nothing taken and `*signalled` unchanged, for a
  // null `objects` or `signalled`, a count of 0 or above 64, a null entry or
  // an object that could not be created; its description names the argument
  // at fault ("WaitForAny_ms: objects[1] is null"). A wait, signalled or
  // timed out, has no description and allocates nothing.
  static Result WaitForAny_ms(DispatcherObject* const* objects,
                              std::uint32_t count, std::uint32_t timeout_ms,
                              std::uint32_t* signalled) noexcept;

#if defined(__linux__)
  // Stores in `*descriptor` a file descriptor that polls readable (POLLIN,
  // level-triggered EPOLLIN) exactly while the object is available: an
  // event set, a semaphore's count above 0. Readable or not is exact
  // whenever no call on the object is in progress, and a thread blocked in
  // poll or epoll_wait on it wakes when the object becomes available.
  // Polling takes nothing; take the object with Wait_ms(0). The descriptor
  // is made on the first call (close-on-exec), is the same on every later
  // call and is closed when the object is destroyed: do not close it, or
  // read or write it, yourself. An object that never asks for one pays
  // nothing for it; one that has one goes through its lock for every Set,
  // Reset, Release and take, and makes a system call when its availability
  // changes. OK; INVALID_ARGUMENT for a null `descriptor`; STATE_ERROR for
  // an object that could not be created; CANNOT_CREATE_EVENT, with the
  // reason in the description, when no descriptor could be made (the
  // process's or the system's limit of open files): the object then works
  // as before, and a later call tries again. Linux only: it is not declared
  // where it cannot work.
  Result GetPollDescriptor(int* descriptor) noexcept;
#endif

 protected:
  // The handle is null until the subclass stores one.
  DispatcherObject() noexcept;
  // Stores the handle the subclass created (null when creation failed). A
  // subclass stores one handle in the object's life; an earlier one is not
  // closed.
  // REQUIRES: no other thread uses the object yet.
  void InitHandle(void* handle) noexcept;
  // The handle InitHandle stored, or null before it (or after a failed
  // creation).
  void* GetHandle() const noexcept { return handle_; }

 private:
  void* handle_;
};

// A signal. A manual-reset event stays set, and every wait on it succeeds,
// until Reset; an automatic-reset event lets exactly one wait succeed per Set
// and is not set again until the next Set. Setting a set event succeeds and
// changes nothing. An event starts not set.
class KELVOBASELIB_API Event : public DispatcherObject {
 public:
  // Creates the event, not set: a manual-reset one when `manualReset`, an
  // automatic-reset one otherwise (see Creation above).
  explicit Event(bool manualReset) noexcept;
  ~Event() override;

  // OK, or STATE_ERROR when the event does not exist.
  Result Set() noexcept;
  // Makes the event not set. OK, or STATE_ERROR when the event does not exist.
  Result Reset() noexcept;
};

// A counter between 0 and a maximum. A wait succeeds when the count is above
// 0 and takes one from it; Release adds one.
class KELVOBASELIB_API Semaphore : public DispatcherObject {
 public:
  // Creates the semaphore with the count `initialCount` and the maximum
  // `maximumCount` (see Creation above for the values that create none).
  Semaphore(std::int32_t initialCount, std::int32_t maximumCount) noexcept;
  ~Semaphore() override;

  // Adds one to the count. Returns true on FAILURE: the count was already at
  // its maximum (it stays there) or the semaphore does not exist. Returns
  // false when the count was raised. Ignoring it draws a warning.
  KELVOBASELIB_NODISCARD bool Release() noexcept;
};

}  // namespace KelvoBaseLib

#endif  // KELVOBASELIB_DISPATCHEROBJECT_H_
