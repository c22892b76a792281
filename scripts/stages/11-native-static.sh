#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Linux x86-64 with the static archive (BUILD_SHARED_LIBS=OFF): the tests
# that link the library as users do link libKelvoBaseLib.a, warnings as
# errors. (The consumer stage installs the archive and uses it from outside.)
set -eu
source "$(dirname "$0")/../lib.sh"
kelvo_install_native
kelvo_preset_build native-static
[ -f "$(kelvo_preset_dir native-static)/lib/libKelvoBaseLib.a" ] \
  || { echo "native-static: no libKelvoBaseLib.a" >&2; exit 1; }
kelvo_preset_ctest native-static
