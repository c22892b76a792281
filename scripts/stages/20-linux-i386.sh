#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Linux i386: the library and its tests built with -m32 and run on the host,
# warnings as errors.
set -eu
source "$(dirname "$0")/../lib.sh"
kelvo_install_linux_i386
kelvo_preset_build linux-i386
kelvo_require_format "$(kelvo_preset_dir linux-i386)/lib/libKelvoBaseLib.so" elf32-i386
kelvo_preset_ctest linux-i386
