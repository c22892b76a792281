// SPDX-License-Identifier: Apache-2.0
// The re-entrant lock of the Win32 backend: a critical section, which is
// re-entrant and counted per EnterCriticalSection by itself.

#include "platform/Platform.h"
#include "platform/win32/Win32.h"

namespace KelvoBaseLib {
namespace platform_internal {

static_assert(sizeof(CRITICAL_SECTION) == kRecursiveLockSize,
              "a critical section fits the storage callers provide");
static_assert(alignof(CRITICAL_SECTION) <= kRecursiveLockAlignment,
              "the storage callers provide is aligned for a critical section");

namespace {
inline CRITICAL_SECTION* AsCriticalSection(void* storage) {
  return static_cast<CRITICAL_SECTION*>(storage);
}
}  // namespace

void RecursiveLockInit(void* storage) {
  InitializeCriticalSection(AsCriticalSection(storage));
}

void RecursiveLockDestroy(void* storage) {
  DeleteCriticalSection(AsCriticalSection(storage));
}

void RecursiveLockEnter(void* storage) {
  EnterCriticalSection(AsCriticalSection(storage));
}

bool RecursiveLockTryEnter(void* storage) {
  return TryEnterCriticalSection(AsCriticalSection(storage)) != FALSE;
}

void RecursiveLockLeave(void* storage) {
  LeaveCriticalSection(AsCriticalSection(storage));
}

}  // namespace platform_internal
}  // namespace KelvoBaseLib
