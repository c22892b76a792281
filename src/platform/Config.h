// SPDX-License-Identifier: Apache-2.0
// Config.h: every platform fact the library's sources depend on, decided
// once. Sources test these macros (always with #if, never #ifdef); nothing
// else in the tree looks at compiler or processor macros to decide the same
// facts, and the build system decides none of them.
//
// The build makes one platform choice of its own: the platform block of
// src/CMakeLists.txt compiles the backend folder of the target's system
// (platform/win32/ or platform/linux/), the choice KELVOBASELIB_PLATFORM_*
// below makes too. Every other source is compiled on every target and
// guards with these facts what only makes sense where a fact holds. A
// backend's sources rely on their own system unguarded and test the facts
// for what varies within it (the processor, the byte order).
//
// Setting one of these macros from outside (-D...) is an error: a build
// that disagrees with the preprocessor would link the wrong pieces.

#ifndef KELVOBASELIB_SRC_PLATFORM_CONFIG_H_
#define KELVOBASELIB_SRC_PLATFORM_CONFIG_H_

#if defined(KELVOBASELIB_HAVE_SSE2) || defined(KELVOBASELIB_HAVE_FUTEX) ||  \
    defined(KELVOBASELIB_HAVE_AVX2) || defined(KELVOBASELIB_HAVE_AVX512) || \
    defined(KELVOBASELIB_HAVE_TSAN_ANNOTATIONS) ||                          \
    defined(KELVOBASELIB_GENERAL_REGS_ONLY) ||                              \
    defined(KELVOBASELIB_PLATFORM_WIN32) ||                                 \
    defined(KELVOBASELIB_PLATFORM_LINUX) ||                                 \
    defined(KELVOBASELIB_PROCESSOR_X86) ||                                  \
    defined(KELVOBASELIB_PROCESSOR_AARCH64) ||                              \
    defined(KELVOBASELIB_LITTLE_ENDIAN) || defined(KELVOBASELIB_CHECKED)
#error \
    "Config.h decides the KELVOBASELIB_HAVE_*, _PLATFORM_*, _PROCESSOR_*, _LITTLE_ENDIAN and _CHECKED macros itself"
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

// The processor: x86 (32- or 64-bit) or AArch64, the ones the stages build
// and test. (The compiler is GCC or Clang; Export.h insists.)
#if defined(__x86_64__) || defined(__i386__)
#define KELVOBASELIB_PROCESSOR_X86 1
#define KELVOBASELIB_PROCESSOR_AARCH64 0
#elif defined(__aarch64__)
#define KELVOBASELIB_PROCESSOR_X86 0
#define KELVOBASELIB_PROCESSOR_AARCH64 1
#else
#error "KelvoBaseLib supports x86 and AArch64 processors only"
#endif

// The byte order: 1 when the least significant byte of a word comes first
// in memory (x86, and AArch64 as Linux and Windows run it). Code that views
// one half of a wider word in place tests it.
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
#define KELVOBASELIB_LITTLE_ENDIAN 1
#elif defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
#define KELVOBASELIB_LITTLE_ENDIAN 0
#else
#error "the compiler does not say the byte order (__BYTE_ORDER__)"
#endif

// Futex system calls for the waitable objects and the re-entrant lock.
#define KELVOBASELIB_HAVE_FUTEX KELVOBASELIB_PLATFORM_LINUX

// ThreadSanitizer's public annotation interface (__tsan_acquire,
// __tsan_release) reached through weak references: on ELF targets a weak
// reference that nothing defines is null, and it binds to the runtime where
// one is in the process (GCC's libtsan, or Clang's static runtime, whose
// programs export it). So the ordinary library tells an instrumented
// program what its locks and waits order, and costs a test of a null
// pointer elsewhere. PE has no such reference and Windows no TSan.
#define KELVOBASELIB_HAVE_TSAN_ANNOTATIONS KELVOBASELIB_PLATFORM_LINUX

// The streaming copy exists (GCC and Clang emit SSE2 for single functions),
// and the load-time registration asks the processor whether it may run it.
#define KELVOBASELIB_HAVE_SSE2 KELVOBASELIB_PROCESSOR_X86

// The AVX2 and AVX-512 (F and BW) mask-and-compare candidates exist, each
// function compiled for its instruction set with a target attribute, so the
// library's baseline stays as it is. Not on Windows: GCC for Windows does
// not align the stack for 32- and 64-byte spills (GCC bug 54412), which
// would fault in those functions.
#define KELVOBASELIB_HAVE_AVX2 \
  (KELVOBASELIB_PROCESSOR_X86 && KELVOBASELIB_PLATFORM_LINUX)
#define KELVOBASELIB_HAVE_AVX512 KELVOBASELIB_HAVE_AVX2

// The attribute that restricts a function to general-purpose registers, as
// the no-FPU routines need. GCC (x86 and AArch64) and Clang on x86 take
// target("general-regs-only"); Clang on AArch64 ignores that one (with a
// note, not an error) and vectorises regardless, but takes no-fp-armv8,
// which removes the FP/SIMD register file from the function.
#if KELVOBASELIB_PROCESSOR_AARCH64 && defined(__clang__)
#define KELVOBASELIB_GENERAL_REGS_ONLY __attribute__((target("no-fp-armv8")))
#else
#define KELVOBASELIB_GENERAL_REGS_ONLY \
  __attribute__((target("general-regs-only")))
#endif

// A checking build: the library asserts its own invariants where its
// threads run (the wait protocol's at every unlock of an object's lock, the
// Gate's limit of ownerships), and a broken one ends the process with its
// name (platform/Check.h). On in builds with AddressSanitizer or
// ThreadSanitizer, the stages' asan-ubsan and tsan builds and a kit's own
// sanitized builds; off everywhere else, where the checks compile but are
// never run.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define KELVOBASELIB_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define KELVOBASELIB_CHECKED 1
#endif
#endif
#ifndef KELVOBASELIB_CHECKED
#define KELVOBASELIB_CHECKED 0
#endif

#endif  // KELVOBASELIB_SRC_PLATFORM_CONFIG_H_
