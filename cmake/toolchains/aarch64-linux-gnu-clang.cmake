# SPDX-License-Identifier: Apache-2.0
# 64-bit ARM Linux (aarch64), cross-built with clang on an x86-64 Debian host
# over Debian's cross libraries (libstdc++-12-dev-arm64-cross,
# libc6-dev-arm64-cross, libgcc-12-dev-arm64-cross) and linked by
# binutils-aarch64-linux-gnu's linker. (Debian's gcc cross compiler for
# aarch64 cannot be installed beside g++-multilib, which the i386 build
# needs.)
#
#   cmake -S . -B build/linux-arm64 -G Ninja \
#         -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/aarch64-linux-gnu-clang.cmake
#
# Programs built for tests run under qemu-user, which finds the target's
# dynamic loader and libraries in /usr/aarch64-linux-gnu, so CTest and
# GoogleTest's test discovery work as on a native build.

set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(KELVO_CROSS_TRIPLET aarch64-linux-gnu)
set(CMAKE_C_COMPILER clang)
set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_C_COMPILER_TARGET ${KELVO_CROSS_TRIPLET})
set(CMAKE_CXX_COMPILER_TARGET ${KELVO_CROSS_TRIPLET})
# clang finds the cross libraries (/usr/aarch64-linux-gnu and
# /usr/lib/gcc-cross) by the target triple and links with
# aarch64-linux-gnu-ld.
# The code-generation test reads the library's objects with the target's
# objdump; the host's cannot read aarch64 code.
set(CMAKE_OBJDUMP ${KELVO_CROSS_TRIPLET}-objdump)

set(CMAKE_FIND_ROOT_PATH /usr/${KELVO_CROSS_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# No GoogleTest is installed for this target: it is compiled from Debian's
# source tree (cmake/GoogleTestFromSource.cmake).
set(KELVO_GOOGLETEST_FROM_SOURCE ON)

set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64;-L;/usr/${KELVO_CROSS_TRIPLET})
