// SPDX-License-Identifier: Apache-2.0
// Export.h: the library's export macro and the attributes its headers use.
//
// KELVOBASELIB_API marks what the shared library exports. Everything else is
// hidden: the library is compiled with hidden visibility by default, and
// members defined in a header stay out of the export table.
//
// Polymorphic classes are marked as a whole so that their virtual tables and
// type information are shared with derived classes in other modules; plain
// classes mark their out-of-line members one by one.
//
// The Windows DLL (mingw-w64) exports the same functions as the Linux
// library: GCC does not export members defined in the header of a class
// marked as a whole there either. It does export the virtual table and type
// information of every class marked as a whole.

#ifndef KELVOBASELIB_EXPORT_H_
#define KELVOBASELIB_EXPORT_H_

// The headers use GNU attributes and builtins. GCC and Clang, mingw-w64's
// GCC for Windows included, are the compilers the library is built and
// tested with; nothing here pretends to serve another one.
#if !defined(__GNUC__)
#error "KelvoBaseLib's headers need GCC or Clang"
#endif

// KELVOBASELIB_STATIC is defined for the static archive, on its objects and
// on every caller (the archive's CMake target and pkg-config file pass it
// on): nothing is exported or imported then.
#if defined(KELVOBASELIB_STATIC)
#define KELVOBASELIB_API
#elif defined(_WIN32)
#if defined(KELVOBASELIB_BUILDING)
#define KELVOBASELIB_API __declspec(dllexport)
#else
#define KELVOBASELIB_API __declspec(dllimport)
#endif
#else
#define KELVOBASELIB_API __attribute__((visibility("default")))
#endif

// Marks a type or a function whose values must not be dropped silently (a
// status, say), in every standard, so that a C++11 or C++14 caller that
// ignores one is warned (-Wunused-result) as a C++17 caller is. Before C++17
// Clang takes its own warn_unused_result on types and functions alike; GCC's
// applies to functions only, but GCC takes the standard attribute in every
// standard, without a pedantic warning.
#if (defined(__cplusplus) && __cplusplus >= 201703L) || !defined(__clang__)
#define KELVOBASELIB_NODISCARD [[nodiscard]]
#else
#define KELVOBASELIB_NODISCARD __attribute__((warn_unused_result))
#endif

// printf-style checking of a format argument and the variadic arguments that
// follow it. Positions count from 1; on a non-static member the object
// itself is position 1.
#if defined(__MINGW32__)
#define KELVOBASELIB_PRINTF_FORMAT(format_index, first_arg_index) \
  __attribute__((format(gnu_printf, format_index, first_arg_index)))
#else
#define KELVOBASELIB_PRINTF_FORMAT(format_index, first_arg_index) \
  __attribute__((format(printf, format_index, first_arg_index)))
#endif

// Inline definitions for callers, exported definitions from the same text.
//
// A header whose hot members callers should inline keeps their definitions
// once, in a file of include/KelvoBaseLib/internal/, each definition headed
// by KELVOBASELIB_CALLER_INLINE. Where KELVOBASELIB_HAS_CALLER_INLINE is 1
// the header includes that file and the definitions are gnu_inline: there
// for inlining, never emitted, so a call the compiler does not inline (at
// -O0, say) or a member whose address is taken still binds to the library's
// exported symbol. Where it is 0 the header must not include the file: the
// macro is empty there, and the definitions would be ordinary ones in every
// caller. Inside the library it is 0, and one library source includes the
// file to emit the exported definitions. Each such file wraps its
// definitions in KELVOBASELIB_CALLER_INLINE_BEGIN and _END.
//
// What a caller inlines is compiled into it and stays there when the library
// is replaced: these definitions are part of the binary interface, and a
// change of their behaviour is an incompatible change.
//
// Callers built for ELF targets inline; a Windows caller
// always calls into the DLL, which may use another C runtime, and so another
// heap behind delete, than its caller.
#if !defined(_WIN32) && !defined(KELVOBASELIB_BUILDING)
#define KELVOBASELIB_HAS_CALLER_INLINE 1
#else
#define KELVOBASELIB_HAS_CALLER_INLINE 0
#endif

// Heads each definition of such a file: gnu_inline where callers inline,
// nothing where the definitions are the library's exported ones.
#if KELVOBASELIB_HAS_CALLER_INLINE
#define KELVOBASELIB_CALLER_INLINE inline __attribute__((gnu_inline))
#else
#define KELVOBASELIB_CALLER_INLINE
#endif

// Opens the definitions of such a file: Clang warns about gnu_inline on a
// C++ definition (-Wgnu-inline-cpp-without-extern), and an inline
// definition that is never emitted is what is meant.
#if defined(__clang__)
#define KELVOBASELIB_CALLER_INLINE_BEGIN \
  _Pragma("clang diagnostic push")       \
      _Pragma("clang diagnostic ignored \"-Wgnu-inline-cpp-without-extern\"")
#else
#define KELVOBASELIB_CALLER_INLINE_BEGIN
#endif

// Closes them, as KELVOBASELIB_CALLER_INLINE_BEGIN opened them.
#if defined(__clang__)
#define KELVOBASELIB_CALLER_INLINE_END _Pragma("clang diagnostic pop")
#else
#define KELVOBASELIB_CALLER_INLINE_END
#endif

#endif  // KELVOBASELIB_EXPORT_H_
