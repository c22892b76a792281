#!/usr/bin/env bash
# Windows i686: the DLL and its tests cross-built with mingw-w64, warnings as
# errors, the tests run under Wine in a prefix of the build's own. The
# tests include the check that the DLL exports the functions and variables
# of the Linux i386 library (same word size, so the same mangled names).
set -eu
source "$(dirname "$0")/../lib.sh"
kelvo_install_windows_i686
kelvo_install_linux_i386

reference_build="$KELVO_ROOT/build/linux-i386"
kelvo_build_target "$reference_build" KelvoBaseLib "$(kelvo_toolchain_arg linux-i386)" \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo
reference="$reference_build/lib/libKelvoBaseLib.so"

build="$KELVO_ROOT/build/windows-i686"
kelvo_configure_build "$build" "$(kelvo_toolchain_arg i686-w64-mingw32)" \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKELVOBASELIB_EXPORTS_REFERENCE="$reference"
kelvo_require_format "$build/bin/KelvoBaseLib.dll" pei-i386

# The prefix is made once before the tests (they would make it on first use),
# and the Wine server is stopped at the end whatever the outcome. It is not
# made persistent (wineserver -p): Wine's service processes, which live as
# long as the server, would hold the output of test discovery open and CTest
# would wait for them until its timeout.
prefix="$build/wine-prefix"
trap 'WINEPREFIX="$prefix" wineserver -k 2>/dev/null || true' EXIT
"$KELVO_ROOT/cmake/wine-run.sh" "$prefix"
kelvo_ctest "$build"
