#!/usr/bin/env bash
# Installs what the native build needs, builds everything and runs the
# library's demonstration.
set -eu
source "$(dirname "$0")/lib.sh"
kelvo_install_native
build="$KELVO_ROOT/build/native"
kelvo_configure_build "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
"$build/bin/kelvo_example_basics"
