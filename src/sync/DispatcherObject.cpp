// SPDX-License-Identifier: Apache-2.0
#include <KelvoBaseLib/DispatcherObject.h>

#include "platform/Platform.h"

namespace KelvoBaseLib {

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
  return Result(platform_internal::WaitForObject(handle_, timeout_ms) ==
                        platform_internal::kWaitSignalled
                    ? Result::OK
                    : Result::TIMEOUT);
}

Result DispatcherObject::WaitForAny_ms(DispatcherObject* const* objects,
                                       std::uint32_t count,
                                       std::uint32_t timeout_ms,
                                       std::uint32_t* signalled) noexcept {
  using platform_internal::kMaxWaitObjects;
  if (objects == nullptr || signalled == nullptr || count == 0 ||
      count > kMaxWaitObjects) {
    return Result(Result::INVALID_ARGUMENT);
  }
  platform_internal::KernelHandle handles[kMaxWaitObjects];
  for (std::uint32_t i = 0; i < count; ++i) {
    if (objects[i] == nullptr || objects[i]->handle_ == nullptr) {
      return Result(Result::INVALID_ARGUMENT);
    }
    handles[i] = objects[i]->handle_;
  }
  const std::uint32_t index =
      platform_internal::WaitForAnyObject(handles, count, timeout_ms) -
      platform_internal::kWaitSignalled;
  if (index >= count) return Result(Result::TIMEOUT);
  *signalled = index;
  return Result(Result::OK);
}

Event::Event(bool manualReset) noexcept {
  InitHandle(platform_internal::CreateEventObject(manualReset));
}

Event::~Event() {}

Result Event::Set() noexcept {
  return Result(platform_internal::SetEventObject(GetHandle())
                    ? Result::OK
                    : Result::STATE_ERROR);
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
  return !platform_internal::ReleaseSemaphoreObject(GetHandle());
}

}  // namespace KelvoBaseLib
