// SPDX-License-Identifier: Apache-2.0
// Platform.h: everything the library asks of the operating system, behind one
// narrow header. Two backends implement it: win32/ over the real Win32 API,
// linux/ for Linux. Nothing outside src/platform/ includes a system header
// for these services.
//
// Thread safety: every function here may be called from any thread. The
// lock functions and the kernel objects serialise their own state.

#ifndef KELVOBASELIB_SRC_PLATFORM_PLATFORM_H_
#define KELVOBASELIB_SRC_PLATFORM_PLATFORM_H_

#include <KelvoBaseLib/DispatcherObject.h>
#include <KelvoBaseLib/Lock.h>

#include <cstddef>
#include <cstdint>

#include "platform/Config.h"

namespace KelvoBaseLib {
namespace platform_internal {

// ---------------------------------------------------------------------------
// Re-entrant lock (a critical section). The caller provides the storage, at
// least kRecursiveLockSize bytes aligned to kRecursiveLockAlignment.
// Blocking mutual exclusion, re-entry by the owning thread, ownership
// counted per Enter and released by as many Leave calls on that thread.

// The size is Gate's, stated in the public header, which holds the storage.
constexpr std::size_t kRecursiveLockSize = lock_internal::kLockStorageSize;
constexpr std::size_t kRecursiveLockAlignment =
    lock_internal::kLockStorageAlignment;

// The most ownerships the owner may hold at once: a critical section's
// count is a signed 32-bit number. A checking build on Linux ends the
// process at an ownership beyond it; elsewhere one wraps a count.
constexpr std::uint32_t kRecursiveLockMaxDepth = 0x7FFFFFFFu;

void RecursiveLockInit(void* storage);
void RecursiveLockDestroy(void* storage);
void RecursiveLockEnter(void* storage);
// Takes the lock if that needs no waiting; true when the caller now owns it.
bool RecursiveLockTryEnter(void* storage);
// Gives back one ownership. A call by a thread that does not own the lock
// changes nothing: the owner keeps every ownership it took.
void RecursiveLockLeave(void* storage);

// The operating system's id of the calling thread: never 0, and not given
// to another thread while this one lives. In a fork child, the forking
// thread's id there.
std::uint32_t CurrentThreadId();

// ---------------------------------------------------------------------------
// Time and processor.

// A 64-bit count that only increases, at a rate fixed for the life of the
// process (the performance counter on Windows, a monotonic nanosecond clock
// on Linux). Only differences between readings mean anything.
std::uint64_t MonotonicTicks();

// The instruction sets the memory routines may be built for. kAvx512 stands
// for the foundation and the byte and word instructions (AVX-512F and BW).
enum class ProcessorFeature { kSse2, kAvx2, kAvx512 };

// True when the processor has `feature` and the operating system saves the
// registers it uses; false for a feature this target builds nothing for
// (Config.h: KELVOBASELIB_HAVE_SSE2, _AVX2, _AVX512).
bool ProcessorHas(ProcessorFeature feature);

// ---------------------------------------------------------------------------
// Waitable kernel objects. A handle is opaque; null stands for an object
// that could not be created, and every call on it fails.

using KernelHandle = void*;

constexpr std::uint32_t kWaitSignalled = 0;  // WaitForObject succeeded
// The timeout without limit: the public headers' (and Win32's INFINITE).
constexpr std::uint32_t kWaitForever = sync_internal::kWaitForeverMs;

// An event starts not signalled. A manual-reset event stays signalled until
// reset; an automatic-reset one lets exactly one wait succeed per signal.
KernelHandle CreateEventObject(bool manualReset);
// Null when maximumCount < 1 or initialCount lies outside 0..maximumCount.
KernelHandle CreateSemaphoreObject(std::int32_t initialCount,
                                   std::int32_t maximumCount);
bool SetEventObject(KernelHandle handle);    // true on success
bool ResetEventObject(KernelHandle handle);  // true on success
// Adds one to the count; fails (false) and changes nothing at the maximum.
bool ReleaseSemaphoreObject(KernelHandle handle);
// kWaitSignalled when the object was signalled within `timeoutMs`
// (0 tests and returns at once, kWaitForever waits without limit); any
// other value for a timeout or a failure.
std::uint32_t WaitForObject(KernelHandle handle, std::uint32_t timeoutMs);

// The most handles one WaitForAnyObject takes (Windows' MAXIMUM_WAIT_OBJECTS).
constexpr std::uint32_t kMaxWaitObjects = 64;
// Waits until one of handles[0..count) is signalled, with `timeoutMs` as in
// WaitForObject, and takes that one only. Returns kWaitSignalled + its index
// (the lowest of those signalled at the call); any value from
// kWaitSignalled + count up for a timeout or a failure. A handle may appear
// twice; the lower index is reported.
// REQUIRES: handles non-null, 1 <= count <= kMaxWaitObjects, no handle null.
std::uint32_t WaitForAnyObject(const KernelHandle* handles, std::uint32_t count,
                               std::uint32_t timeoutMs);

// For tests: `hook` runs on every thread whose blocking wait has just begun
// to count as waiting, before it spins or sleeps; null removes it. Costs a
// blocking wait one load. Never runs on Windows, where that moment is inside
// the kernel.
using WaitingHook = void (*)();
void SetWaitingHook(WaitingHook hook);
// For tests: takes the small lock of the object's record as its own calls
// do, and gives it back (waking a thread that sleeps on it), so that a test
// can keep threads in the kernel on the lock. False, and nothing held, where
// objects have no such lock (Windows).
bool HoldKernelObjectLock(KernelHandle handle);
void ReleaseKernelObjectLock(KernelHandle handle);
// True on success; closing null fails. Closes the object's poll descriptor
// too, where it has one.
bool CloseKernelHandle(KernelHandle handle);

#if KELVOBASELIB_PLATFORM_LINUX
// The object's poll descriptor (an eventfd, close-on-exec): readable exactly
// while the object is available, whenever no call on the object is in
// progress; polling it takes nothing. Made on the first call, the same on
// every later one, closed by CloseKernelHandle. >= 0, or -errno when it
// could not be made (the object works as before), -EINVAL for null.
int PollDescriptorOf(KernelHandle handle);
#endif

}  // namespace platform_internal
}  // namespace KelvoBaseLib

#endif  // KELVOBASELIB_SRC_PLATFORM_PLATFORM_H_
