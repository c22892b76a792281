#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Runs the library's demonstration: `kelvo pipeline` with its defaults, a
# stream of frames from producer to consumer threads through the library.
# Installs only what building the tool needs (compiler, CMake, Ninja) and
# builds only the tool, through the demo preset (build/demo).
set -eu
source "$(dirname "$0")/lib.sh"
kelvo_install_build
kelvo_preset_build demo
"$(kelvo_preset_dir demo)/bin/kelvo" pipeline
