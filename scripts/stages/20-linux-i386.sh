#!/usr/bin/env bash
# Linux i386: the library and its tests built with -m32 and run on the host,
# warnings as errors.
set -eu
source "$(dirname "$0")/../lib.sh"
kelvo_install_linux_i386
build="$KELVO_ROOT/build/linux-i386"
kelvo_configure_build "$build" "$(kelvo_toolchain_arg linux-i386)" \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo
kelvo_require_format "$build/lib/libKelvoBaseLib.so" elf32-i386
kelvo_ctest "$build"
