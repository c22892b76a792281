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

#if defined(KELVOBASELIB_STATIC)
#define KELVOBASELIB_API
#elif defined(_WIN32)
#if defined(KELVOBASELIB_BUILDING)
#define KELVOBASELIB_API __declspec(dllexport)
#else
#define KELVOBASELIB_API __declspec(dllimport)
#endif
#elif defined(__GNUC__)
#define KELVOBASELIB_API __attribute__((visibility("default")))
#else
#define KELVOBASELIB_API
#endif

// Marks a type whose values must not be dropped silently (a status, say).
#if defined(__cplusplus) && __cplusplus >= 201703L
#define KELVOBASELIB_NODISCARD [[nodiscard]]
#elif defined(__clang__)
#define KELVOBASELIB_NODISCARD __attribute__((warn_unused_result))
#else
#define KELVOBASELIB_NODISCARD
#endif

// printf-style checking of a format argument and the variadic arguments that
// follow it. Positions count from 1; on a non-static member the object
// itself is position 1.
#if defined(__MINGW32__)
#define KELVOBASELIB_PRINTF_FORMAT(format_index, first_arg_index) \
  __attribute__((format(gnu_printf, format_index, first_arg_index)))
#elif defined(__GNUC__)
#define KELVOBASELIB_PRINTF_FORMAT(format_index, first_arg_index) \
  __attribute__((format(printf, format_index, first_arg_index)))
#else
#define KELVOBASELIB_PRINTF_FORMAT(format_index, first_arg_index)
#endif

#endif  // KELVOBASELIB_EXPORT_H_
