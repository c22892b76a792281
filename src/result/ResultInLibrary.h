// SPDX-License-Identifier: Apache-2.0
// ResultInLibrary.h: Result's inline members for the library's own sources.
//
// Inside the library KELVOBASELIB_HAS_CALLER_INLINE is 0, so a source that
// includes Result.h alone calls Result's constructors, destructor and code
// queries out of line (src/result/Result.cpp defines them): a call for every
// status it makes, on paths whose own work is a few instructions (Event::Set,
// a wait that only tests). Such a source includes this file after Result.h:
// it then sees the definitions callers see, gnu_inline, which the compiler
// inlines and never emits, so the exported definitions stay the ones of
// Result.cpp, which must not include this file. Not on Windows, where no
// caller inlines them either (Export.h).

#ifndef KELVOBASELIB_SRC_RESULT_RESULTINLIBRARY_H_
#define KELVOBASELIB_SRC_RESULT_RESULTINLIBRARY_H_

#include <KelvoBaseLib/Export.h>
#include <KelvoBaseLib/Result.h>

#include "platform/Config.h"

#if !KELVOBASELIB_PLATFORM_WIN32 && defined(__GNUC__) && \
    !KELVOBASELIB_HAS_CALLER_INLINE
#undef KELVOBASELIB_CALLER_INLINE
#define KELVOBASELIB_CALLER_INLINE inline __attribute__((gnu_inline))
#include <KelvoBaseLib/internal/ResultInline.h>
#undef KELVOBASELIB_CALLER_INLINE
#define KELVOBASELIB_CALLER_INLINE
#endif

#endif  // KELVOBASELIB_SRC_RESULT_RESULTINLIBRARY_H_
