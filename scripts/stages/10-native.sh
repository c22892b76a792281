#!/usr/bin/env bash
# Linux x86-64: the library, its tests, examples and tools, warnings as errors.
set -eu
source "$(dirname "$0")/../lib.sh"
kelvo_install_native
build="$KELVO_ROOT/build/native"
kelvo_configure_build "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
kelvo_ctest "$build"
