# SPDX-License-Identifier: Apache-2.0
# 64-bit Windows, cross-built with mingw-w64 (Debian's
# g++-mingw-w64-x86-64-posix).
#
#   cmake -S . -B build/windows-x86-64 -G Ninja \
#         -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/x86_64-w64-mingw32.cmake
#
# As the i686 toolchain (i686-w64-mingw32.cmake), with a 64-bit Wine prefix
# of the build's own for the tests. Windows is LLP64: long and the codes stay
# 32-bit, pointers and the context values that hold them are 64-bit.

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(KELVO_MINGW_TRIPLET x86_64-w64-mingw32)

# The posix-threads variant: only its libstdc++ has std::thread and
# std::mutex, which the tests use (see i686-w64-mingw32.cmake).
set(CMAKE_C_COMPILER ${KELVO_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${KELVO_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${KELVO_MINGW_TRIPLET}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${KELVO_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The compiler's runtime stays in its DLLs (libstdc++-6, libgcc_s_seh-1,
# libwinpthread-1), copied beside the programs (cmake/MinGWRuntime.cmake),
# for the reasons given in i686-w64-mingw32.cmake.

# No GoogleTest is installed for this target: it is compiled from Debian's
# source tree (cmake/GoogleTestFromSource.cmake).
set(KELVO_GOOGLETEST_FROM_SOURCE ON)

get_filename_component(_kelvo_wine_run "${CMAKE_CURRENT_LIST_DIR}/../wine-run.sh" ABSOLUTE)
set(CMAKE_CROSSCOMPILING_EMULATOR
    "${_kelvo_wine_run};win64;${CMAKE_BINARY_DIR}/wine-prefix")
