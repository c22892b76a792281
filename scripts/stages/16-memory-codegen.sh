#!/usr/bin/env bash
# Generated code of the memory routines, from the native build:
#   - the default mask-and-compare (it holds the no-FPU slots) uses no
#     floating-point or SIMD register: no x87, MMX, SSE, AVX or mask register
#     and no instruction that touches their state;
#   - the library has exactly one static initialiser of its own, the
#     load-time registration beside the slots; every other object is
#     constant-initialised.
set -eu
source "$(dirname "$0")/../lib.sh"
kelvo_apt_install binutils
objects="$KELVO_ROOT/build/native/src/CMakeFiles/kelvo_objects.dir"
object="$objects/memory/DefaultMaskAndCompare.cpp.o"
[ -f "$object" ] || { echo "missing $object: run the native stage first" >&2; exit 1; }

disassembly=$(objdump -d --no-show-raw-insn "$object")
if ! grep -q '<_ZN12KelvoBaseLib15memory_internal21DefaultMaskAndCompare' <<<"$disassembly"; then
  echo "DefaultMaskAndCompare not found in $object" >&2
  exit 1
fi
# Instruction lines are "address: mnemonic operands"; check both parts.
offending=$(awk -F'\t' '/^ *[0-9a-f]+:\t/ { print $2 }' <<<"$disassembly" \
  | grep -E '%(x|y|z)mm[0-9]|%mm[0-7]|%st|%k[0-7]|^f[a-z]|^(emms|ldmxcsr|stmxcsr|vzero|xsave|xrstor)' \
  || true)
if [ -n "$offending" ]; then
  echo "DefaultMaskAndCompare uses floating-point or SIMD state:" >&2
  echo "$offending" >&2
  exit 1
fi
echo "DefaultMaskAndCompare: $(wc -l <<<"$disassembly") lines of code, general registers only"

initialisers=()
while IFS= read -r -d '' file; do
  if readelf -S -W "$file" | grep -qE '\.(init_array|ctors)'; then
    initialisers+=("${file#"$objects"/}")
  fi
done < <(find "$objects" -name '*.o' -print0)
if [ "${#initialisers[@]}" -ne 1 ] || [ "${initialisers[0]}" != "memory/Memory.cpp.o" ]; then
  echo "static initialisers expected in memory/Memory.cpp.o only, found in: ${initialisers[*]:-none}" >&2
  exit 1
fi
echo "static initialisers: memory/Memory.cpp.o only"
