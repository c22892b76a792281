// SPDX-License-Identifier: Apache-2.0
// The waitable kernel objects of the Win32 backend: real events and
// semaphores; a handle is the HANDLE itself.

#include "platform/Platform.h"
#include "platform/win32/Win32.h"

namespace KelvoBaseLib {
namespace platform_internal {

static_assert(sizeof(HANDLE) == sizeof(KernelHandle),
              "a HANDLE travels as the opaque handle");
static_assert(WAIT_OBJECT_0 == kWaitSignalled,
              "a signalled wait keeps its Win32 value");
static_assert(INFINITE == kWaitForever,
              "waiting without limit keeps its Win32 value");

KernelHandle CreateEventObject(bool manualReset) {
  // Null security attributes: the default security of the process's token,
  // not a descriptor that grants every access to whoever gets the handle.
  return CreateEventA(nullptr, manualReset ? TRUE : FALSE, FALSE, nullptr);
}

KernelHandle CreateSemaphoreObject(std::int32_t initialCount,
                                   std::int32_t maximumCount) {
  // Windows itself refuses a maximum below 1 or an initial count outside
  // 0..maximum and returns null.
  return CreateSemaphoreA(nullptr, initialCount, maximumCount, nullptr);
}

bool SetEventObject(KernelHandle handle) { return SetEvent(handle) != FALSE; }

bool ResetEventObject(KernelHandle handle) {
  return ResetEvent(handle) != FALSE;
}

bool ReleaseSemaphoreObject(KernelHandle handle) {
  return ReleaseSemaphore(handle, 1, nullptr) != FALSE;
}

std::uint32_t WaitForObject(KernelHandle handle, std::uint32_t timeoutMs) {
  return WaitForSingleObject(handle, timeoutMs);
}

static_assert(MAXIMUM_WAIT_OBJECTS == kMaxWaitObjects,
              "a wait for any takes as many handles as Windows does");

std::uint32_t WaitForAnyObject(const KernelHandle* handles, std::uint32_t count,
                               std::uint32_t timeoutMs) {
  return WaitForMultipleObjects(count, handles, FALSE, timeoutMs);
}

void SetWaitingHook(WaitingHook) {}

bool HoldKernelObjectLock(KernelHandle) { return false; }

void ReleaseKernelObjectLock(KernelHandle) {}

bool CloseKernelHandle(KernelHandle handle) {
  // Closing null fails either way; skipping the call spares a debugger the
  // invalid-handle exception CloseHandle raises under it.
  if (handle == nullptr) return false;
  return CloseHandle(handle) != FALSE;
}

}  // namespace platform_internal
}  // namespace KelvoBaseLib
