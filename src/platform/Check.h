// SPDX-License-Identifier: Apache-2.0
// Check.h: the checks of a checking build (Config.h, KELVOBASELIB_CHECKED).
// A caller writes
//
//   if (KELVOBASELIB_CHECKED) Check(condition, "what must hold");
//
// so that the condition is compiled everywhere and evaluated only where
// checks are on. A check that fails names what broke on the standard error
// and aborts: a broken invariant of the library is a fault of the library,
// and going on would only move its effects elsewhere.

#ifndef KELVOBASELIB_SRC_PLATFORM_CHECK_H_
#define KELVOBASELIB_SRC_PLATFORM_CHECK_H_

#include <cstdio>
#include <cstdlib>

#include "platform/Config.h"

namespace KelvoBaseLib {
namespace platform_internal {

[[noreturn]] __attribute__((noinline, cold)) inline void CheckFailed(
    const char* what) {
  std::fprintf(stderr, "KelvoBaseLib: check failed: %s\n", what);
  std::fflush(stderr);
  std::abort();
}

inline void Check(bool holds, const char* what) {
  if (__builtin_expect(!holds, 0)) CheckFailed(what);
}

}  // namespace platform_internal
}  // namespace KelvoBaseLib

#endif  // KELVOBASELIB_SRC_PLATFORM_CHECK_H_
