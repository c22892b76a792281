#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Linux i386 with a 64-bit time_t (-D_TIME_BITS=64 -D_FILE_OFFSET_BITS=64):
# the library and its tests built with -m32 and run on the host, warnings as
# errors. Here struct timespec has a 64-bit tv_sec, so the timed waits need
# the futex call that takes it.
set -eu
source "$(dirname "$0")/../lib.sh"
kelvo_install_linux_i386
build="$(kelvo_preset_dir linux-i386-time64)"
kelvo_preset_build linux-i386-time64
kelvo_require_format "$build/lib/libKelvoBaseLib.so" elf32-i386
kelvo_preset_ctest linux-i386-time64
