#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# The helpers of the binary interface, for the scripts that check or record
# it (the abi stage, update-abi-baseline.sh): the ABI dumps and their
# comparison, and the Debian symbols file. Sourced after lib.sh.

# The architectures whose ABI is kept in abi/KelvoBaseLib-<arch>.abi.
KELVO_ABI_ARCHES="x86_64 i386"

# The packages of the ABI check: libabigail's tools, and both compilers.
kelvo_install_abi() {
  kelvo_install_native && kelvo_install_linux_i386 && kelvo_apt_install abigail-tools
}

# kelvo_abi_dump <arch> <out-file> [abidw options...]
# Builds the shared library for the architecture (x86_64 or i386) with debug
# information through the preset abi-<arch> (in build/abi-<arch>) and writes
# its ABI, as abidw reads it, to the file: the exported symbols and the
# types they reach, counting as public only the types declared under
# include/KelvoBaseLib. Paths in the debug information are relative to the
# tree (the preset's flags), so that the dump does not depend on where the
# tree lies.
kelvo_abi_dump() {
  local arch="$1" out="$2" dir
  shift 2
  case "$arch" in
    x86_64|i386) ;;
    *) echo "kelvo_abi_dump: unknown architecture $arch" >&2; return 1 ;;
  esac
  dir="$(kelvo_preset_dir "abi-$arch")"
  kelvo_preset_build "abi-$arch" >/dev/null || return 1
  (cd "$KELVO_ROOT" && abidw --headers-dir include/KelvoBaseLib --drop-private-types \
     --exported-interfaces-only --no-corpus-path --no-comp-dir-path --type-id-style hash \
     "$@" --out-file "$out" "$dir/lib/libKelvoBaseLib.so")
}

# kelvo_abi_compare <baseline> <current>
# Prints abidiff's report of the current ABI against the baseline and fails
# when the change can break a program built against the baseline: a symbol
# removed, or a change to an existing function, variable or type they reach
# (size, layout, virtual table, signature), or another SONAME. Additions
# alone pass; the report lists them.
kelvo_abi_compare() {
  local report status=0
  report="$(abidiff "$1" "$2" 2>&1)" || status=$?
  [ -z "$report" ] || printf '%s\n' "$report"
  # abidiff's status is a bit set: 1 error, 2 usage, 4 change, 8 change
  # known to be incompatible. A change that is not known to be incompatible
  # (a type's layout behind a pointer, say) can still be, so every change
  # other than an addition fails too.
  if (( status & 11 )); then return 1; fi
  if grep -E -q '(^|[^0-9])[1-9][0-9]* (Removed|Changed)|SONAME changed|architecture changed' \
       <<<"$report"; then
    return 1
  fi
  return 0
}

# The demangled exported symbols of an ELF library as name@version, the way
# dpkg-gensymbols writes C++ symbols, one a line, sorted.
kelvo_elf_symbols() {
  nm -D --defined-only "$1" | awk 'NF == 3 && $2 != "A" { print $3 }' \
    | awk -F '@@' '{ print $1; print "@" $2 }' | c++filt \
    | awk 'NR % 2 == 1 { name = $0; next } { print name $0 }' | LC_ALL=C sort -u
}

# kelvo_debian_symbols <version> <64-bit library> <32-bit library>
# Writes a symbols file for libkelvobaselib1 (deb-symbols(5)) that lists the
# symbols of both libraries: by demangled name, so that one file serves
# every architecture, and tagged arch-bits where the two differ (size_t in
# a signature, say). A symbol already listed in debian/libkelvobaselib1.symbols
# keeps its version; a new one gets the version given, with a tilde: 1.1.0~
# sorts below 1.1.0, so that the package of that very version already fails
# on a symbol that is gone (dpkg-gensymbols counts a symbol as lost only in
# a package newer than the symbol's version). Each symbol is listed with its
# version node (name@KELVOBASELIB_1.0, name@KELVOBASELIB_1.2, ...), so one
# that moves to another node counts as gone; each node of
# src/KelvoBaseLib.map is listed as a symbol of its own, from the version
# that brought it.
kelvo_debian_symbols() {
  local version="${1%\~}~" lib64="$2" lib32="$3"
  local existing="$KELVO_ROOT/debian/libkelvobaselib1.symbols"
  printf '%s\n' "libKelvoBaseLib.so.1 libkelvobaselib1 #MINVER#" \
    "* Build-Depends-Package: libkelvobaselib-dev"
  # The version definitions themselves (KELVOBASELIB_1.0@KELVOBASELIB_1.0,
  # KELVOBASELIB_1.2@KELVOBASELIB_1.2, ...).
  nm -D --defined-only "$lib64" | awk 'NF == 3 && $2 == "A" { print $3 "@" $3 }' \
    | while read -r node; do
        printf ' %s %s\n' "$node" \
          "$(awk -v n="$node" '$1 == n { print $2 }' "$existing" 2>/dev/null | grep . || echo "$version")"
      done
  LC_ALL=C join -a 1 -a 2 -e - -o 0,1.2,2.2 -t $'\t' \
      <(kelvo_elf_symbols "$lib64" | awk '{ print $0 "\t64" }') \
      <(kelvo_elf_symbols "$lib32" | awk '{ print $0 "\t32" }') \
    | awk -F '\t' -v version="$version" -v existing="$existing" '
        BEGIN {
          # Versions of the symbols listed: ` (tags)"name" version`.
          while ((getline line < existing) > 0) {
            if (match(line, /"[^"]*"/)) {
              name = substr(line, RSTART + 1, RLENGTH - 2)
              rest = substr(line, RSTART + RLENGTH)
              sub(/^ +/, "", rest); sub(/ .*/, "", rest)
              known[name] = rest
            }
          }
        }
        {
          tags = "c++"
          if ($2 == "-") tags = "arch-bits=32|c++"
          else if ($3 == "-") tags = "arch-bits=64|c++"
          v = ($1 in known) ? known[$1] : version
          printf " (%s)\"%s\" %s\n", tags, $1, v
        }'
}
