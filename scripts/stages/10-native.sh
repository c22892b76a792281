#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Linux x86-64: the library, its tests, examples and tools, warnings as errors.
set -eu
source "$(dirname "$0")/../lib.sh"
kelvo_install_native
kelvo_preset_build native
kelvo_preset_ctest native
