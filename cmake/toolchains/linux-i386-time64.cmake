# SPDX-License-Identifier: Apache-2.0
# 32-bit Linux (i386) with a 64-bit time_t and 64-bit file offsets, as new
# 32-bit systems build: linux-i386.cmake plus -D_TIME_BITS=64
# -D_FILE_OFFSET_BITS=64 for every unit, the library's and the tests'.
#
#   cmake -S . -B build/linux-i386-time64 -G Ninja \
#         -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/linux-i386-time64.cmake
#
# glibc's 64-bit-time interfaces (2.34 and later) need no other library; the
# installed i386 GoogleTest takes no time_t across its interface.

include(${CMAKE_CURRENT_LIST_DIR}/linux-i386.cmake)

string(APPEND CMAKE_C_FLAGS_INIT " -D_TIME_BITS=64 -D_FILE_OFFSET_BITS=64")
string(APPEND CMAKE_CXX_FLAGS_INIT " -D_TIME_BITS=64 -D_FILE_OFFSET_BITS=64")
