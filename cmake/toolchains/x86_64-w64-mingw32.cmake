# SPDX-License-Identifier: Apache-2.0
# 64-bit Windows, cross-built with mingw-w64 (Debian's
# g++-mingw-w64-x86-64-posix), tests under 64-bit Wine. Windows is LLP64:
# long and the codes stay 32-bit, pointers and the context values that hold
# them are 64-bit.
#
#   cmake -S . -B build/windows-x86-64 -G Ninja \
#         -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/x86_64-w64-mingw32.cmake

set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(KELVO_MINGW_TRIPLET x86_64-w64-mingw32)
set(KELVO_WINE_ARCH win64)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
