// SPDX-License-Identifier: Apache-2.0
// ThreadStart.h: a Windows test program does not end while one of its
// threads is still starting (or ending).
//
// 32-bit Wine (8.0) crashes a process that ends while a thread it has just
// created is still in its first call into Wine: the thread is sent Wine's
// thread-ending signal while its thread register (%gs) is still 0, the
// handler faults in pthread_sigmask and Wine's fault handler again in
// NtCurrentTeb, and the program dies with SIGSEGV after its tests passed.
// GoogleTest on Windows creates such a thread, the watcher of a thread's
// thread-local values, at the first SCOPED_TRACE, GTEST_SKIP or failed check
// of each thread: in a short test, moments before the program ends.
//
// kelvo_add_test links ThreadStart.cpp into every Windows test program. A
// TLS callback of the program keeps the set of threads that the loader has
// announced (DLL_THREAD_ATTACH: the thread is past Wine's start-up code and
// runs the program's own code) and that have not begun to end
// (DLL_THREAD_DETACH). When the program ends (an atexit handler, which runs
// before ExitProcess stops the other threads), it waits until every other
// thread of the process is in that set, or was there before the program's
// own code ran: no thread is then starting or ending. The watcher of a
// thread started moments before the end is thus waited for, whichever
// thread started it.

#ifndef KELVOBASELIB_TESTS_SUPPORT_THREADSTART_H_
#define KELVOBASELIB_TESTS_SUPPORT_THREADSTART_H_

#include <cstddef>

namespace kelvo_test {

// Windows only. Whether the thread of that id has been announced by the
// loader and has not begun to end.
bool ThreadHasStarted(unsigned long threadId);

// Windows only. The threads of this process, other than the caller and the
// threads there before the program's own code ran, that are still starting
// or ending: the ones the end of the program waits for. SIZE_MAX when the
// threads cannot be listed.
std::size_t ThreadsStartingOrEnding();

}  // namespace kelvo_test

#endif  // KELVOBASELIB_TESTS_SUPPORT_THREADSTART_H_
