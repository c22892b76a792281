#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Installs what the native build needs, builds everything and runs the
# library's demonstration: `kelvo pipeline` with its defaults, a stream of
# frames from producer to consumer threads through the library.
set -eu
source "$(dirname "$0")/lib.sh"
kelvo_install_native
build="$KELVO_ROOT/build/native"
kelvo_configure_build "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
"$build/bin/kelvo" pipeline
