// SPDX-License-Identifier: Apache-2.0
#include <KelvoBaseLib/DispatcherObject.h>

#include "platform/Platform.h"
#include "platform/ThreadSanitizer.h"

namespace KelvoBaseLib {

DispatcherObject::DispatcherObject() : handle_(nullptr) {}

DispatcherObject::~DispatcherObject() {
  // Closing a null handle (a failed creation) fails; nothing to report.
  (void)platform_internal::CloseKernelHandle(handle_);
  handle_ = nullptr;
}

void DispatcherObject::InitHandle(void* handle) { handle_ = handle; }

Result DispatcherObject::Wait() {
  return Wait_ms(platform_internal::kWaitForever);
}

Result DispatcherObject::Wait_ms(std::uint32_t timeout_ms) {
  // Only a signalled object is a success; a timeout, an abandoned object and
  // a failed wait (a null handle, say) all read as TIMEOUT.
  if (platform_internal::WaitForObject(handle_, timeout_ms) !=
      platform_internal::kWaitSignalled) {
    return Result(Result::TIMEOUT);
  }
  // What the Set or Release that this wait took had released.
  platform_internal::TsanAcquire(this);
  return Result(Result::OK);
}

Event::Event(bool manualReset) {
  InitHandle(platform_internal::CreateEventObject(manualReset));
}

Event::~Event() {}

Result Event::Set() {
  // Before the signal: its waiter may destroy the event once it has it.
  platform_internal::TsanRelease(this);
  return Result(platform_internal::SetEventObject(GetHandle())
                    ? Result::OK
                    : Result::STATE_ERROR);
}

Result Event::Reset() {
  return Result(platform_internal::ResetEventObject(GetHandle())
                    ? Result::OK
                    : Result::STATE_ERROR);
}

Semaphore::Semaphore(std::int32_t initialCount, std::int32_t maximumCount) {
  InitHandle(
      platform_internal::CreateSemaphoreObject(initialCount, maximumCount));
}

Semaphore::~Semaphore() {}

bool Semaphore::Release() {
  // Before the count rises, as for Event::Set. A Release that fails at the
  // maximum still releases: the next wait orders after it too, which only
  // ever hides a race, never reports one that is not there.
  platform_internal::TsanRelease(this);
  return !platform_internal::ReleaseSemaphoreObject(GetHandle());
}

}  // namespace KelvoBaseLib
