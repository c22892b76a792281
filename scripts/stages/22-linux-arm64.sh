#!/usr/bin/env bash
# Linux ARM64 (aarch64): the library and its tests cross-built with clang
# over Debian's cross libraries, warnings as errors, the tests run under
# qemu-user. There is no SSE2 here: the streaming copy is not built and the
# load-time registration leaves every slot as it starts (memory_load_test),
# and the atomics and futex-based objects run on a weakly ordered processor.
# Then the generated code of the default mask-and-compare, as the
# memory-codegen stage checks it on x86: no floating-point or SIMD register.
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

object="$build/src/CMakeFiles/kelvo_objects.dir/memory/DefaultMaskAndCompare.cpp.o"
disassembly=$(aarch64-linux-gnu-objdump -d --no-show-raw-insn "$object")
if ! grep -q '<_ZN12KelvoBaseLib15memory_internal21DefaultMaskAndCompare' <<<"$disassembly"; then
  echo "DefaultMaskAndCompare not found in $object" >&2
  exit 1
fi
# Instruction lines are "address: mnemonic operands"; branch targets
# ("b4 <symbol+0x10>") are dropped, their hex digits could read as registers.
# The FP/SIMD registers are v, q, d, s, h and b (z and p with SVE); FP
# mnemonics begin with f; fpcr and fpsr are their control state.
offending=$(awk -F'\t' '/^ *[0-9a-f]+:\t/ { print $2 "\t" $3 }' <<<"$disassembly" \
  | sed 's/[0-9a-f]* *<[^>]*>//g' \
  | grep -E '(^|[^a-z0-9_.])[vqdshbzp][0-9]{1,2}([^0-9]|$)|^f[a-z]|fpcr|fpsr' \
  || true)
if [ -n "$offending" ]; then
  echo "DefaultMaskAndCompare (aarch64) uses floating-point or SIMD state:" >&2
  echo "$offending" >&2
  exit 1
fi
echo "DefaultMaskAndCompare (aarch64): $(wc -l <<<"$disassembly") lines of code, general registers only"
