#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Linux ARM64 (aarch64): the library and its tests cross-built with clang
# over Debian's cross libraries, warnings as errors, the tests run under
# qemu-user. There is no SSE2 here: the streaming copy is not built and the
# load-time registration leaves every slot as it starts (memory_load_test),
# and the atomics and futex-based objects run on a weakly ordered processor.
# The suite's memory_codegen test reads the aarch64 objects with the
# target's objdump: the default mask-and-compare uses no floating-point or
# SIMD register there either.
set -eu
source "$(dirname "$0")/../lib.sh"
kelvo_install_linux_arm64
build="$(kelvo_preset_dir linux-arm64)"
kelvo_preset_build linux-arm64
kelvo_require_format "$build/lib/libKelvoBaseLib.so" elf64-littleaarch64 \
  aarch64-linux-gnu-objdump
# Under the emulator the stress tests take a few times longer than natively
# and well under their time limit: they run at full scale.
kelvo_preset_ctest linux-arm64
