# SPDX-License-Identifier: Apache-2.0
# What the two Windows toolchains share: Windows cross-built with mingw-w64's
# posix-threads compilers, tests run under Wine. Included by
# i686-w64-mingw32.cmake and x86_64-w64-mingw32.cmake after they set
# KELVO_MINGW_TRIPLET (the compiler's prefix) and KELVO_WINE_ARCH (win32 or
# win64, the Wine prefix's kind).
#
# Programs built for tests run under Wine (cmake/wine-run.sh), in a Wine
# prefix of the build's own, so CTest and GoogleTest's test discovery work
# as on a native build.

set(CMAKE_SYSTEM_NAME Windows)

# The posix-threads variant of the compiler: with GCC 12 only its libstdc++
# has std::thread and std::mutex, which the tests use. The library itself
# calls the Win32 API directly and uses no threading of the C++ runtime.
set(CMAKE_C_COMPILER ${KELVO_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${KELVO_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${KELVO_MINGW_TRIPLET}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${KELVO_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The compiler's runtime stays in its DLLs (libstdc++-6, libgcc_s_dw2-1 or
# libgcc_s_seh-1, libwinpthread-1), which the build copies beside the
# programs (cmake/MinGWRuntime.cmake). Linked into each module instead,
# every module would have its own unwinder and its own standard library
# objects: an exception thrown by a caller's callback could not unwind
# through the DLL, and objects such as std::generic_category() would differ
# on the two sides. (White-box test programs, which hold the library's
# objects themselves, do link the runtime in: see kelvo_internal in
# src/CMakeLists.txt.)

# No GoogleTest is installed for these targets: it is compiled from the
# source tree of Debian's googletest package with this same toolchain
# (cmake/GoogleTestFromSource.cmake).
set(KELVO_GOOGLETEST_FROM_SOURCE ON)

get_filename_component(_kelvo_wine_run "${CMAKE_CURRENT_LIST_DIR}/../wine-run.sh" ABSOLUTE)
set(CMAKE_CROSSCOMPILING_EMULATOR
    "${_kelvo_wine_run};${KELVO_WINE_ARCH};${CMAKE_BINARY_DIR}/wine-prefix")
