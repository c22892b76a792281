#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Windows i686: the DLL and its tests cross-built with mingw-w64, warnings as
# errors, the tests run under Wine in a prefix of the build's own. The
# tests include the check that the DLL exports the functions and variables
# of the Linux i386 library (same word size, so the same mangled names).
set -eu
source "$(dirname "$0")/../lib.sh"
kelvo_install_windows_i686
kelvo_install_linux_i386

kelvo_preset_build_target linux-i386 KelvoBaseLib
reference="$(kelvo_preset_dir linux-i386)/lib/libKelvoBaseLib.so"

build="$(kelvo_preset_dir windows-i686)"
kelvo_preset_build windows-i686 -DKELVOBASELIB_EXPORTS_REFERENCE="$reference"
kelvo_require_format "$build/bin/KelvoBaseLib.dll" pei-i386

# The prefix is made once before the tests (they would make it on first use),
# and the Wine server is stopped at the end whatever the outcome. It is not
# made persistent (wineserver -p): Wine's service processes, which live as
# long as the server, would hold the output of test discovery open and CTest
# would wait for them until its timeout.
prefix="$build/wine-prefix"
trap 'WINEPREFIX="$prefix" wineserver -k 2>/dev/null || true' EXIT
"$KELVO_ROOT/cmake/wine-run.sh" "$prefix"
# No retry: 32-bit Wine 8.0 crashes a process that exits while one of its threads is still starting;
# each test program waits for such threads before it exits (tests/support/ThreadStart.h) instead.
kelvo_preset_ctest windows-i686

# The static archive (a program that asks for no shared libraries gets it,
# tests/embed): it builds for Windows too, its program loads no
# KelvoBaseLib.dll and exports nothing (no dllexport mark comes along), and
# it runs. Linked with -static, the program needs no runtime DLL beside it.
static="$build/embed-static"
cmake -S "$KELVO_ROOT/tests/embed" -B "$static" -G Ninja "-DCMAKE_TOOLCHAIN_FILE=$KELVO_ROOT/cmake/toolchains/i686-w64-mingw32.cmake" \
  -DKELVO_EMBED=add_subdirectory -DKELVOBASELIB_SOURCE_DIR="$KELVO_ROOT" \
  -DCMAKE_EXE_LINKER_FLAGS=-static >/dev/null
cmake --build "$static" -j "$KELVO_JOBS" >/dev/null
kelvo_require_format "$static/consumer.exe" pei-i386
[ -f "$static/KelvoBaseLib/src/libKelvoBaseLib.a" ] || { echo "no static libKelvoBaseLib.a" >&2; exit 1; }
if objdump -p "$static/consumer.exe" | grep -i -E 'DLL Name: .*kelvo|^The Export Tables'; then
  echo "windows-i686: the static program imports or exports the library's names" >&2
  exit 1
fi
"$KELVO_ROOT/cmake/wine-run.sh" win32 "$prefix" "$static/consumer.exe"
echo "windows-i686: the static archive builds, and its program runs"
