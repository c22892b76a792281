// SPDX-License-Identifier: Apache-2.0
// The re-entrant lock of the Win32 backend: a critical section, which is
// re-entrant and counted per EnterCriticalSection by itself. It names its
// owner by the thread's id, as the Linux lock does, but does not check
// LeaveCriticalSection's caller; Leave does, so that a Leave by another
// thread is ignored on both backends. (A thread that ends while it owns the
// section leaves it owned, as on Linux, until Windows gives its id to a new
// thread: nothing cheap can tell the two apart there.)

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
  CRITICAL_SECTION* section = AsCriticalSection(storage);
  // OwningThread holds the owner's id, or 0; only the owner reads its own
  // id there (the section writes it while it holds the section).
  if (__atomic_load_n(&section->OwningThread, __ATOMIC_RELAXED) !=
      ULongToHandle(GetCurrentThreadId())) {
    return;
  }
  LeaveCriticalSection(section);
}

}  // namespace platform_internal
}  // namespace KelvoBaseLib
