# SPDX-License-Identifier: Apache-2.0
# 32-bit Linux (i386) on an x86-64 Debian host: the native compiler with -m32
# (g++-multilib) and the i386 packages of the libraries (libgtest-dev:i386).
#
#   cmake -S . -B build/linux-i386 -G Ninja \
#         -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/linux-i386.cmake
#
# The programs run directly on the host.

set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(CMAKE_C_COMPILER gcc)
set(CMAKE_CXX_COMPILER g++)
set(CMAKE_C_FLAGS_INIT "-m32")
set(CMAKE_CXX_FLAGS_INIT "-m32")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-m32")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-m32")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-m32")

# Debian's multiarch directories: find_package and find_library look for the
# i386 builds of packages (for instance /usr/lib/i386-linux-gnu/cmake/GTest).
set(CMAKE_LIBRARY_ARCHITECTURE i386-linux-gnu)
