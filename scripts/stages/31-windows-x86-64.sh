#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Windows x86-64: the DLL and its tests cross-built with mingw-w64's 64-bit
# compiler, warnings as errors, the tests run under 64-bit Wine in a prefix
# of the build's own. The tests include the check that the DLL exports the
# functions and variables of the Linux x86-64 library (same word size, so
# the same mangled names: Windows' 32-bit long mangles as long too).
set -eu
source "$(dirname "$0")/../lib.sh"
kelvo_install_windows_x86_64
kelvo_install_native

kelvo_preset_build_target native KelvoBaseLib
reference="$(kelvo_preset_dir native)/lib/libKelvoBaseLib.so"

build="$(kelvo_preset_dir windows-x86-64)"
kelvo_preset_build windows-x86-64 -DKELVOBASELIB_EXPORTS_REFERENCE="$reference"
kelvo_require_format "$build/bin/KelvoBaseLib.dll" pei-x86-64

# As in the i686 stage: the prefix is made before the tests, and its Wine
# server stopped at the end whatever the outcome.
prefix="$build/wine-prefix"
trap 'WINEPREFIX="$prefix" WINEARCH=win64 wineserver -k 2>/dev/null || true' EXIT
"$KELVO_ROOT/cmake/wine-run.sh" win64 "$prefix"
# Every test runs once, as in the i686 stage.
kelvo_preset_ctest windows-x86-64
