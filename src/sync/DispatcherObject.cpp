// SPDX-License-Identifier: Apache-2.0
#include <KelvoBaseLib/DispatcherObject.h>

#include <cerrno>

#include "platform/Config.h"
#include "platform/Platform.h"
#include "platform/ThreadSanitizer.h"
// The statuses of Set and of the waits are built inline, not by a call.
#include "result/ResultInLibrary.h"

namespace KelvoBaseLib {
namespace {

// With TSan in the process the signals and waits below tell it what they
// order: a release on the object before the Set or Release (its waiter may
// destroy the object as soon as it has the signal), an acquire on it after
// a wait that took one. Out of line, so that the ordinary paths keep their
// shape: one test of a null pointer more.

__attribute__((noinline)) bool SetTellingTsan(void* handle,
                                              const void* object) {
  platform_internal::TsanRelease(object);
  return platform_internal::SetEventObject(handle);
}

// A Release that fails at the maximum has still released: the next wait
// orders after it too, which can only hide a race, never report one.
__attribute__((noinline)) bool ReleaseTellingTsan(void* handle,
                                                  const void* object) {
  platform_internal::TsanRelease(object);
  return platform_internal::ReleaseSemaphoreObject(handle);
}

__attribute__((noinline)) std::uint32_t WaitTellingTsan(
    void* handle, std::uint32_t timeout_ms, const void* object) {
  const std::uint32_t outcome =
      platform_internal::WaitForObject(handle, timeout_ms);
  if (outcome == platform_internal::kWaitSignalled) {
    platform_internal::TsanAcquire(object);
  }
  return outcome;
}

}  // namespace

DispatcherObject::DispatcherObject() noexcept : handle_(nullptr) {}

DispatcherObject::~DispatcherObject() {
  // Closing a null handle (a failed creation) fails; nothing to report.
  (void)platform_internal::CloseKernelHandle(handle_);
  handle_ = nullptr;
}

void DispatcherObject::InitHandle(void* handle) noexcept { handle_ = handle; }

Result DispatcherObject::Wait() {
  return Wait_ms(platform_internal::kWaitForever);
}

Result DispatcherObject::Wait_ms(std::uint32_t timeout_ms) {
  // Only a signalled object is a success; a timeout, an abandoned object and
  // a failed wait (a null handle, say) all read as TIMEOUT.
  const std::uint32_t outcome =
      __builtin_expect(platform_internal::TsanInProcess(), 0)
          ? WaitTellingTsan(handle_, timeout_ms, this)
          : platform_internal::WaitForObject(handle_, timeout_ms);
  return Result(outcome == platform_internal::kWaitSignalled ? Result::OK
                                                             : Result::TIMEOUT);
}

Result DispatcherObject::WaitForAny_ms(DispatcherObject* const* objects,
                                       std::uint32_t count,
                                       std::uint32_t timeout_ms,
                                       std::uint32_t* signalled) noexcept {
  using platform_internal::kMaxWaitObjects;
  // A refusal names the argument at fault; only a refusal formats.
  if (objects == nullptr) {
    return Result(Result::INVALID_ARGUMENT, "WaitForAny_ms: objects is null");
  }
  if (signalled == nullptr) {
    return Result(Result::INVALID_ARGUMENT, "WaitForAny_ms: signalled is null");
  }
  if (count == 0 || count > kMaxWaitObjects) {
    return Result(
        Result::INVALID_ARGUMENT, "WaitForAny_ms: count is %u, not 1 to %u",
        static_cast<unsigned>(count), static_cast<unsigned>(kMaxWaitObjects));
  }
  platform_internal::KernelHandle handles[kMaxWaitObjects];
  for (std::uint32_t i = 0; i < count; ++i) {
    if (objects[i] == nullptr) {
      return Result(Result::INVALID_ARGUMENT,
                    "WaitForAny_ms: objects[%u] is null",
                    static_cast<unsigned>(i));
    }
    if (objects[i]->handle_ == nullptr) {
      return Result(Result::INVALID_ARGUMENT,
                    "WaitForAny_ms: objects[%u] was not created",
                    static_cast<unsigned>(i));
    }
    handles[i] = objects[i]->handle_;
  }
  const std::uint32_t index =
      platform_internal::WaitForAnyObject(handles, count, timeout_ms) -
      platform_internal::kWaitSignalled;
  if (index >= count) return Result(Result::TIMEOUT);
  // What the Set or Release that this wait took had released.
  platform_internal::TsanAcquire(objects[index]);
  *signalled = index;
  return Result(Result::OK);
}

#if KELVOBASELIB_PLATFORM_LINUX
Result DispatcherObject::GetPollDescriptor(int* descriptor) noexcept {
  if (descriptor == nullptr) {
    return Result(Result::INVALID_ARGUMENT,
                  "GetPollDescriptor: descriptor is null");
  }
  if (handle_ == nullptr) return Result(Result::STATE_ERROR);
  const int made = platform_internal::PollDescriptorOf(handle_);
  if (made >= 0) {
    *descriptor = made;
    return Result(Result::OK);
  }
  switch (-made) {
    case EMFILE:
      return Result(Result::CANNOT_CREATE_EVENT,
                    "GetPollDescriptor: the process has reached its limit of "
                    "open files");
    case ENFILE:
      return Result(Result::CANNOT_CREATE_EVENT,
                    "GetPollDescriptor: the system has reached its limit of "
                    "open files");
    case ENOMEM:
      return Result(Result::CANNOT_CREATE_EVENT,
                    "GetPollDescriptor: no memory for a descriptor");
    default:
      return Result(Result::CANNOT_CREATE_EVENT,
                    "GetPollDescriptor: eventfd failed with errno %d", -made);
  }
}
#endif

Event::Event(bool manualReset) noexcept {
  InitHandle(platform_internal::CreateEventObject(manualReset));
}

Event::~Event() {}

Result Event::Set() noexcept {
  const bool set = __builtin_expect(platform_internal::TsanInProcess(), 0)
                       ? SetTellingTsan(GetHandle(), this)
                       : platform_internal::SetEventObject(GetHandle());
  return Result(set ? Result::OK : Result::STATE_ERROR);
}

Result Event::Reset() noexcept {
  return Result(platform_internal::ResetEventObject(GetHandle())
                    ? Result::OK
                    : Result::STATE_ERROR);
}

Semaphore::Semaphore(std::int32_t initialCount,
                     std::int32_t maximumCount) noexcept {
  InitHandle(
      platform_internal::CreateSemaphoreObject(initialCount, maximumCount));
}

Semaphore::~Semaphore() {}

bool Semaphore::Release() noexcept {
  return !(__builtin_expect(platform_internal::TsanInProcess(), 0)
               ? ReleaseTellingTsan(GetHandle(), this)
               : platform_internal::ReleaseSemaphoreObject(GetHandle()));
}

}  // namespace KelvoBaseLib
