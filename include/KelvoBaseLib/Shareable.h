// SPDX-License-Identifier: Apache-2.0
// Shareable.h: intrusively reference-counted objects, release messages and
// the Dynamic objects that hand themselves to a message destination.
//
// Shareable implements ILockable as reference counting: Lock takes a
// reference, Unlock gives one back, and the Unlock that gives back the last
// reference calls the protected virtual OnRelease, which deletes the object.
// A LockScope over a shareable object therefore keeps it alive for the scope.
//
// Dynamic overrides OnRelease. It carries a stack of up to four message
// destinations (MessageDstList); its last release pops the most recently
// pushed one and calls its handler with a Message whose source is the
// object. From then on the handler holds the object's one reference; it may
// push a destination again so that the object comes back at its next last
// release. With no destination left, the last release destroys the object.
//
// Lock, Unlock and GetRefCount are exported, and callers built with GCC or
// Clang for ELF targets inline them where a call resolves to Shareable's
// own definitions (internal/ShareableInline.h, the same text the library
// exports). They stay virtual: an override in a derived class is always
// the one called.
//
// Exceptions: nothing of the library throws, but a last release runs the
// handler of a destination (or an override of OnRelease), which may: Unlock,
// CallAndPopFront and CallAll pass on what it throws and are not noexcept,
// and neither are the overridable Lock, GetRefCount and OnRelease.
//
// Thread safety:
//   - Lock and Unlock may run on any number of threads at once: every change
//     of a reference count is one atomic increment or decrement, and exactly
//     one Unlock, the one that reaches zero, performs the last release.
//   - Only a thread that holds a reference, or one that is certain another
//     holder keeps its reference until the Lock returns, may take a new one:
//     the last release is not one atomic step.
//   - GetRefCount is a plain read; it is exact only while no other thread
//     holds a reference.
//   - The handler of a last release runs on the thread of that Unlock,
//     inside the call, with no lock of this library held.
//   - A MessageDstList is changed by one thread at a time: its operations
//     and the last release of the Dynamic that holds it must not overlap.
//     Push destinations before the object is passed to other threads.
//   - Message, MessageDst and Notification are plain values.

#ifndef KELVOBASELIB_SHAREABLE_H_
#define KELVOBASELIB_SHAREABLE_H_

#include <KelvoBaseLib/Export.h>
#include <KelvoBaseLib/Lock.h>
#include <KelvoBaseLib/Result.h>

#include <KelvoBaseLib/internal/AtomicCounter.h>

#include <cstdint>

namespace KelvoBaseLib {

// Base class of reference-counted objects. Created with one reference, held
// by the creator. An object whose class keeps Shareable's OnRelease is
// deleted by its last release, so it is created alone with `new`: never on
// the stack, as a member or as an array element.
//
// Each Unlock gives back a reference its caller holds (the creator's or one
// taken with Lock); nothing is checked.
class KELVOBASELIB_API Shareable : public ILockable {
 public:
  Shareable(const Shareable&) = delete;
  Shareable& operator=(const Shareable&) = delete;

  // Takes a reference (one atomic increment, a full barrier).
  // REQUIRES: the caller holds a reference, or another holder keeps its
  // reference until this call returns.
  void Lock() override;
  // Gives a reference back (one atomic decrement, a full barrier). When that
  // was the last one, the count is set back to 1 and OnRelease is called as
  // the last action: nothing of the object is touched afterwards, so
  // OnRelease may delete it.
  // REQUIRES: the caller holds the reference it gives back.
  void Unlock() override;
  // The number of references held, read without ordering; exact only while
  // no other thread holds a reference.
  virtual std::int32_t GetRefCount() const;

 protected:
  // One reference, held by the creator.
  Shareable() noexcept;
  // Outside code gives its reference back instead of deleting the object.
  ~Shareable() override;

  // Called by the last release with the count at 1. Deletes the object. An
  // override that keeps the object alive hands that one reference on.
  virtual void OnRelease();

 private:
  std::int32_t refCount_;  // changed only by atomic increment and decrement
};

class Message;

// Receives messages from destinations. The library calls HandleMessage only;
// it neither counts references on a handler nor deletes one.
class IMessageHandler {
 public:
  // `context` is the destination's context, handed back unchanged. The
  // message belongs to the caller; copy what is needed from it and keep no
  // pointer to it.
  virtual void HandleMessage(std::uintptr_t context, Message* message) = 0;
  virtual ~IMessageHandler() {}
};

// What a destination receives: at a last release, `source` is the object
// released (the address of its Dynamic part: cast it back through Dynamic*),
// `result` is OK without description and every other field is 0.
class Message {
 public:
  // The source comes first, unlike in the field order.
  Message(void* sourceObject, std::uint32_t firstParam,
          std::uint32_t secondParam, bool flagValue) noexcept
      : result(Result::OK),
        reserved(0),
        flag(flagValue),
        param1(firstParam),
        param2(secondParam),
        source(sourceObject) {}

  // The outcome the message reports; OK at a last release.
  Result result;
  // 0; the library gives it no other meaning.
  std::uint32_t reserved;
  // A flag for the receiver, alone in its 32-bit word; false at a last
  // release.
  bool flag : 1;
  // Two values for the receiver; 0 at a last release.
  std::uint32_t param1;
  std::uint32_t param2;
  // What the message is about: at a last release, the object released.
  void* source;
};

// One destination: a handler to call and the context to call it with. The
// handler is not owned and must outlive every destination naming it.
class MessageDst {
 public:
  // No handler, context 0. Such a destination must not be called.
  MessageDst() noexcept : context(0), handler(nullptr) {}
  // The handler `destinationHandler`, called with `destinationContext`.
  MessageDst(std::uintptr_t destinationContext,
             IMessageHandler* destinationHandler) noexcept
      : context(destinationContext), handler(destinationHandler) {}

  // Calls the handler with the context and `message`.
  // REQUIRES: `handler` is not null.
  void Call(Message* message) const {
    handler->HandleMessage(context, message);
  }
  // True when `context` equals `value`.
  bool HasContext(std::uintptr_t value) const noexcept {
    return context == value;
  }
  // True when `handler` is `value`.
  bool HasHandler(const IMessageHandler* value) const noexcept {
    return handler == value;
  }
  // True when both the context and the handler are equal.
  bool operator==(const MessageDst& other) const noexcept {
    return context == other.context && handler == other.handler;
  }

  // The value handed to the handler with each message.
  std::uintptr_t context;
  // The handler to call; not owned.
  IMessageHandler* handler;
};

// A fixed stack of at most CAPACITY destinations, used last in, first out.
// Entries 0 to count - 1 are held in push order; the list never allocates.
// One thread at a time (see the top of this file).
class MessageDstList {
 public:
  enum { CAPACITY = 4 };

  MessageDstList() noexcept : count(0) {}

  // True when no destination is held.
  bool IsEmpty() const noexcept {
    return shared_internal::AtomicRead(&count) == 0;
  }

  // Appends a copy of `destination`: OK, or NO_MORE_ENTRY when the list is
  // full (it is then unchanged).
  KELVOBASELIB_API Result Push(const MessageDst& destination) noexcept;

  // Removes the most recently pushed destination, then calls it with
  // `message`: the handler sees the list without its entry and may push.
  // On an empty list it returns at once: nothing is called and the list
  // stays as it was.
  // REQUIRES: the handler of the most recent destination is not null.
  KELVOBASELIB_API void CallAndPopFront(Message* message);

  // Removes the first (lowest) entry equal to `destination`, keeping the
  // order of the others: OK, or INVALID_ARGUMENT when none is equal.
  Result Remove(const MessageDst& destination) noexcept {
    for (std::int32_t i = 0; i < shared_internal::AtomicRead(&count); ++i) {
      if (entries[i] == destination) {
        const std::int32_t remaining = shared_internal::AtomicDecrement(&count);
        for (std::int32_t j = i; j < remaining; ++j) {
          entries[j] = entries[j + 1];
        }
        return Result(Result::OK);
      }
    }
    return Result(Result::INVALID_ARGUMENT);
  }

  // Calls every destination, most recently pushed first, with the same
  // message; removes none.
  // REQUIRES: no destination held has a null handler.
  void CallAll(Message* message) {
    for (std::int32_t i = shared_internal::AtomicRead(&count) - 1; i >= 0;
         --i) {
      entries[i].Call(message);
    }
  }

  // The number of destinations held, 0 to CAPACITY; changed only by atomic
  // operations.
  std::int32_t count;
  // The destinations, in push order; entries from `count` on are unused.
  MessageDst entries[CAPACITY];
};

// A shareable object that its last release hands to the most recently
// pushed destination of `destinations` instead of destroying it; with no
// destination left, the last release destroys it. Deleting it directly
// drops the destinations without calling any handler.
class KELVOBASELIB_API Dynamic : public Shareable {
 public:
  ~Dynamic() override;

  // Callers push and remove destinations on the list itself.
  MessageDstList destinations;

 protected:
  // One reference, no destinations.
  Dynamic() noexcept;

  // With destinations: pops the most recent one and calls its handler,
  // which then holds the object's one reference. An exception from the
  // handler passes on to the caller of Unlock, with the destination popped
  // and the count at 1. Without destinations: deletes the object.
  void OnRelease() override;
};

// A type of notification and the value that goes with it.
class Notification {
 public:
  // The type `notificationType` with the value `notificationValue`.
  KELVOBASELIB_API Notification(std::uint32_t notificationType,
                                std::uint32_t notificationValue) noexcept;
  KELVOBASELIB_API ~Notification();

  // The type given to the constructor.
  KELVOBASELIB_API std::uint32_t GetType() const noexcept;

  // The type of notification; its meaning is the sender's and receiver's.
  std::uint32_t type;
  // The value that goes with the type.
  std::uint32_t value;
};

}  // namespace KelvoBaseLib

#if KELVOBASELIB_HAS_CALLER_INLINE
#include <KelvoBaseLib/internal/ShareableInline.h>
#endif

#endif  // KELVOBASELIB_SHAREABLE_H_
