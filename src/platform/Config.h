// Config.h: every platform fact the library's sources depend on, decided
// once. Sources test these macros (always with #if, never #ifdef); nothing
// else in the tree looks at compiler or processor macros to decide the same
// facts, and the build system decides none of them. Every source is compiled
// on every target: a source that only makes sense where a fact holds guards
// its body with that fact.
//
// Setting one of these macros from outside (-D...) is an error: a build
// that disagrees with the preprocessor would link the wrong pieces.

#ifndef KELVOBASELIB_SRC_PLATFORM_CONFIG_H_
#define KELVOBASELIB_SRC_PLATFORM_CONFIG_H_

#if defined(KELVOBASELIB_HAVE_SSE2) || defined(KELVOBASELIB_HAVE_FUTEX) || \
    defined(KELVOBASELIB_HAVE_GENERAL_REGS_ONLY) ||                        \
    defined(KELVOBASELIB_GENERAL_REGS_ONLY) ||                             \
    defined(KELVOBASELIB_PLATFORM_WIN32) ||                                \
    defined(KELVOBASELIB_PLATFORM_LINUX)
#error "Config.h decides the KELVOBASELIB_HAVE_* and _PLATFORM_* macros itself"
#endif

// The operating system backend: the Win32 API, or Linux (futexes, the
// monotonic clock, syscall()). No other system is supported.
#if defined(_WIN32)
#define KELVOBASELIB_PLATFORM_WIN32 1
#define KELVOBASELIB_PLATFORM_LINUX 0
#elif defined(__linux__)
#define KELVOBASELIB_PLATFORM_WIN32 0
#define KELVOBASELIB_PLATFORM_LINUX 1
#else
#error "KelvoBaseLib supports Windows and Linux only"
#endif

// Futex system calls for the waitable objects and the re-entrant lock.
#define KELVOBASELIB_HAVE_FUTEX KELVOBASELIB_PLATFORM_LINUX

// An x86 processor (32- or 64-bit) and a compiler that can emit SSE2 for
// single functions: the streaming copy exists, and the load-time
// registration asks the processor whether it may run it.
#if (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__)
#define KELVOBASELIB_HAVE_SSE2 1
#else
#define KELVOBASELIB_HAVE_SSE2 0
#endif

// The compiler can restrict a function to general-purpose registers, as the
// no-FPU routines need, and KELVOBASELIB_GENERAL_REGS_ONLY is the attribute
// that does it. GCC (x86 and AArch64) and Clang on x86 take
// target("general-regs-only"); Clang on AArch64 ignores that one (with a
// note, not an error) and vectorises regardless, but takes no-fp-armv8,
// which removes the FP/SIMD register file from the function.
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#define KELVOBASELIB_HAVE_GENERAL_REGS_ONLY 1
#define KELVOBASELIB_GENERAL_REGS_ONLY \
  __attribute__((target("general-regs-only")))
#elif defined(__clang__) && defined(__aarch64__)
#define KELVOBASELIB_HAVE_GENERAL_REGS_ONLY 1
#define KELVOBASELIB_GENERAL_REGS_ONLY __attribute__((target("no-fp-armv8")))
#elif defined(__GNUC__) && defined(__aarch64__)
#define KELVOBASELIB_HAVE_GENERAL_REGS_ONLY 1
#define KELVOBASELIB_GENERAL_REGS_ONLY \
  __attribute__((target("general-regs-only")))
#else
#define KELVOBASELIB_HAVE_GENERAL_REGS_ONLY 0
#define KELVOBASELIB_GENERAL_REGS_ONLY
#endif

#endif  // KELVOBASELIB_SRC_PLATFORM_CONFIG_H_
