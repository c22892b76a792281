#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# The whole test suite under ThreadSanitizer; any report fails the stage.
set -eu
source "$(dirname "$0")/../lib.sh"
kelvo_install_native
# The flags and TSAN_OPTIONS are the tsan presets'.
kelvo_preset_build tsan
kelvo_preset_ctest tsan
