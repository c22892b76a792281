// SPDX-License-Identifier: Apache-2.0
// The Windows headers, included the same way by every file of the backend.

#ifndef KELVOBASELIB_SRC_PLATFORM_WIN32_WIN32_H_
#define KELVOBASELIB_SRC_PLATFORM_WIN32_WIN32_H_

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#endif  // KELVOBASELIB_SRC_PLATFORM_WIN32_WIN32_H_
