#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# The whole test suite under AddressSanitizer and UndefinedBehaviorSanitizer.
# Any report aborts the test that made it, so it fails the stage.
set -eu
source "$(dirname "$0")/../lib.sh"
kelvo_install_native
# The flags and the sanitizers' options (ASAN_OPTIONS, UBSAN_OPTIONS) are
# the asan-ubsan presets'.
kelvo_preset_build asan-ubsan
kelvo_preset_ctest asan-ubsan
