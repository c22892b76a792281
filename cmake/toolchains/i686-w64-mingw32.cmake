# SPDX-License-Identifier: Apache-2.0
# 32-bit Windows, cross-built with mingw-w64 (Debian's
# g++-mingw-w64-i686-posix), tests under 32-bit Wine.
#
#   cmake -S . -B build/windows-i686 -G Ninja \
#         -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/i686-w64-mingw32.cmake

set(CMAKE_SYSTEM_PROCESSOR x86)
set(KELVO_MINGW_TRIPLET i686-w64-mingw32)
set(KELVO_WINE_ARCH win32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
