// SPDX-License-Identifier: Apache-2.0
// ThreadStart.cpp: the end of a Windows test program waits for the threads
// that are still starting or ending (ThreadStart.h says why).

#include "ThreadStart.h"

#include <windows.h>
// tlhelp32.h needs windows.h before it.
#include <tlhelp32.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace kelvo_test {
namespace {

// The ids of the threads announced by the loader that have not begun to end;
// 0, which is no thread's id, marks a free slot. A test program has far fewer
// threads alive at once. Filled by the TLS callback, with no allocation (the
// allocation tests count the allocations of their threads) and no lock.
constexpr std::size_t kSlots = 4096;
std::atomic<DWORD> gStarted[kSlots];

std::size_t SlotOf(DWORD id) { return (id / 4) % kSlots; }

void Add(DWORD id) {
  std::size_t at = SlotOf(id);
  for (std::size_t tried = 0; tried < kSlots; ++tried, at = (at + 1) % kSlots) {
    DWORD expected = 0;
    if (gStarted[at].compare_exchange_strong(expected, id)) return;
  }
  // No free slot: the thread counts as starting, and the end of the program
  // waits for it until the time limit of WaitAtExit.
}

void Remove(DWORD id) {
  std::size_t at = SlotOf(id);
  for (std::size_t tried = 0; tried < kSlots; ++tried, at = (at + 1) % kSlots) {
    DWORD expected = id;
    if (gStarted[at].compare_exchange_strong(expected, 0)) return;
  }
}

bool Contains(DWORD id) {
  std::size_t at = SlotOf(id);
  for (std::size_t tried = 0; tried < kSlots; ++tried, at = (at + 1) % kSlots) {
    if (gStarted[at].load() == id) return true;
  }
  return false;
}

// The threads there before the program's own code ran (the loader may have
// threads of its own), which no callback announced: never waited for.
constexpr std::size_t kMaxEarly = 64;
DWORD gEarly[kMaxEarly];
std::size_t gEarlyCount = 0;

bool IsEarly(DWORD id) {
  for (std::size_t i = 0; i < gEarlyCount; ++i) {
    if (gEarly[i] == id) return true;
  }
  return false;
}

constexpr std::size_t kCannotList = static_cast<std::size_t>(-1);

// Calls visit(id) for each thread of this process; false when the threads
// cannot be listed.
template <typename Visit>
bool ForEachThread(Visit visit) {
  const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return false;
  const DWORD process = GetCurrentProcessId();
  THREADENTRY32 entry;
  entry.dwSize = sizeof entry;
  for (BOOL more = Thread32First(snapshot, &entry); more;
       more = Thread32Next(snapshot, &entry)) {
    if (entry.th32OwnerProcessID == process) visit(entry.th32ThreadID);
  }
  CloseHandle(snapshot);
  return true;
}

// Run by exit(), after the tests and before ExitProcess stops the other
// threads. A thread takes microseconds to start; the limit only keeps a
// thread that is never announced from holding the program forever.
void WaitAtExit() {
  constexpr DWORD kLimitMs = 10000;
  const DWORD since = GetTickCount();
  for (;;) {
    const std::size_t waiting = ThreadsStartingOrEnding();
    if (waiting == 0) return;
    if (waiting == kCannotList) {
      std::fputs("ThreadStart: cannot list the threads; not waiting for them\n",
                 stderr);
      return;
    }
    if (GetTickCount() - since > kLimitMs) {
      std::fprintf(
          stderr,
          "ThreadStart: %lu thread(s) still starting or ending after %lu ms\n",
          static_cast<unsigned long>(waiting),
          static_cast<unsigned long>(kLimitMs));
      return;
    }
    Sleep(1);
  }
}

struct AtProgramStart {
  AtProgramStart() {
    ForEachThread([](DWORD id) {
      if (!Contains(id) && gEarlyCount < kMaxEarly) gEarly[gEarlyCount++] = id;
    });
    std::atexit(&WaitAtExit);
  }
} gAtProgramStart;

// Called by the loader in each thread that starts, once Wine's start-up code
// is behind it, and in each thread that ends, before it stops.
void NTAPI OnThreadEvent(PVOID /*module*/, DWORD reason, PVOID /*reserved*/) {
  if (reason == DLL_THREAD_ATTACH) Add(GetCurrentThreadId());
  if (reason == DLL_THREAD_DETACH) Remove(GetCurrentThreadId());
}

// The loader calls the program's TLS callbacks: the entries that the linker
// sorts between the C runtime's .CRT$XLA and .CRT$XLZ.
[[gnu::section(".CRT$XLK"),
  gnu::used]] const PIMAGE_TLS_CALLBACK gThreadCallback = &OnThreadEvent;

}  // namespace

bool ThreadHasStarted(unsigned long threadId) {
  return Contains(static_cast<DWORD>(threadId));
}

std::size_t ThreadsStartingOrEnding() {
  const DWORD self = GetCurrentThreadId();
  std::size_t count = 0;
  const bool listed = ForEachThread([&](DWORD id) {
    if (id != self && !IsEarly(id) && !Contains(id)) ++count;
  });
  return listed ? count : kCannotList;
}

}  // namespace kelvo_test
