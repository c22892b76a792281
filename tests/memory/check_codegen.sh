#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# The generated code of the memory routines, checked on the library's own
# objects (ELF or COFF, of whichever processor the build is for):
#   - the default mask-and-compare (it holds the no-FPU slots) uses no
#     floating-point or SIMD register and no instruction that touches their
#     state;
#   - the library has exactly one static initialiser of its own, the
#     load-time registration beside the slots; every other object is
#     constant-initialised.
#
#   check_codegen.sh OBJDUMP OBJECT-LIST
# OBJECT-LIST names the objects of the library, one a line. OBJDUMP is the
# build's objdump (GNU or LLVM), so that cross builds are read by a tool that
# knows their format.
set -eu
objdump="$1"
list="$2"

mapfile -t objects <"$list"
[ "${#objects[@]}" -gt 0 ] || { echo "no objects listed in $list" >&2; exit 1; }

mask_object=""
for object in "${objects[@]}"; do
  [ -f "$object" ] || { echo "missing object $object" >&2; exit 1; }
  case "$object" in
    */memory/DefaultMaskAndCompare.cpp.o | */memory/DefaultMaskAndCompare.cpp.obj)
      mask_object="$object" ;;
  esac
done
[ -n "$mask_object" ] || { echo "no DefaultMaskAndCompare object in $list" >&2; exit 1; }

# "architecture: i386:x86-64, flags ..." (GNU), "architecture: x86_64" (LLVM).
architecture=$("$objdump" -f "$mask_object" | sed -n 's/^architecture: *\([^,]*\).*/\1/p')

# The instructions, one "mnemonic<TAB>operands" a line, whichever objdump
# printed them: raw bytes left out, symbol names of branch targets and
# comments dropped (they may contain anything).
instructions() {
  "$objdump" -d --no-show-raw-insn "$1" \
    | sed -n 's/^ *[0-9a-f][0-9a-f]*:[[:space:]]*\([^[:space:]]\{1,\}\)[[:space:]]*\(.*\)$/\1\t\2/p' \
    | sed -e 's/<[^>]*>//g' -e 's/[[:space:]]*\(#\|\/\/\|;\).*$//'
}

case "$architecture" in
  *x86-64* | *x86_64* | i386* | i[3-6]86*)
    # x87, MMX, SSE, AVX and mask registers; x87 instructions and those that
    # save, restore or clear the extended state.
    registers='%(x|y|z)mm[0-9]|%mm[0-7]|%st|%k[0-7]'
    mnemonics='^(f[a-z]|emms|ldmxcsr|stmxcsr|vzero|xsave|xrstor|fxsave|fxrstor)'
    branches='^$'
    ;;
  aarch64*)
    # The FP/SIMD registers under any of their names (v, q, d, s, h, b), the
    # SVE ones (z, p), the FP control and status registers; instructions of
    # floating-point arithmetic and moves (f...), the structure loads and
    # stores (ld1-4, st1-4) and the vector moves between register files.
    registers='(^|[^0-9a-z_.])([vqdshbz]([0-9]|[12][0-9]|3[01])|p([0-9]|1[0-5]))([^0-9a-z_]|$)|fpcr|fpsr'
    mnemonics='^(f[a-z]|ld[1-4]|st[1-4]|[su]cvtf|dup|ins|umov|smov|addv|cnt|tbl|tbx)'
    # Their operands are addresses, printed in hex, which may read like a
    # register (d0, b4): their registers are general ones anyway.
    branches='^(b|bl|b[.][a-z]+|cbn?z|tbn?z|adrp?)$'
    ;;
  *)
    echo "no register pattern for architecture '$architecture' ($mask_object): is $objdump the objdump for this target?" >&2
    exit 1
    ;;
esac

if ! "$objdump" -d "$mask_object" | grep -q 'DefaultMaskAndCompare'; then
  echo "DefaultMaskAndCompare not found in $mask_object" >&2
  exit 1
fi
code=$(instructions "$mask_object")
[ -n "$code" ] || { echo "no instructions read from $mask_object" >&2; exit 1; }
offending=$(awk -F'\t' -v registers="$registers" -v mnemonics="$mnemonics" \
  -v branches="$branches" '
    $1 ~ mnemonics { print; next }
    $1 !~ branches && $2 ~ registers { print }' <<<"$code")
if [ -n "$offending" ]; then
  echo "DefaultMaskAndCompare ($architecture) uses floating-point or SIMD state:" >&2
  echo "$offending" >&2
  exit 1
fi
echo "DefaultMaskAndCompare ($architecture): $(wc -l <<<"$code") instructions, general registers only"

# Static initialisers: an .init_array or .ctors section (ELF), .ctors (COFF).
# Only the sections without a priority count: the C++ initialisers of a
# source go there, while a sanitizer's module constructor goes into one with
# a priority (.init_array.00099, .init_array.1), in every object alike.
initialisers=()
for object in "${objects[@]}"; do
  if "$objdump" -h "$object" | grep -qE '[[:space:]]\.(init_array|ctors)[[:space:]]'; then
    initialisers+=("$object")
  fi
done
if [ "${#initialisers[@]}" -eq 1 ] && [[ "${initialisers[0]}" =~ /memory/Memory\.cpp\.o(bj)?$ ]]; then
  echo "static initialisers: memory/Memory.cpp only"
  exit 0
fi
echo "static initialisers expected in memory/Memory.cpp only, found in: ${initialisers[*]:-none}" >&2
exit 1
