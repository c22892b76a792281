#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Checks of the built shared library as a file: what it exports and what it
# needs at run time. Reads ELF (.so) and PE (.dll) files with the host's
# binutils (nm, objdump, c++filt).
#
#   check_library.sh names <library>
#       The exported names, demangled, one a line.
#   check_library.sh exports <library> [<reference-library>]
#       Every exported name belongs to the namespace KelvoBaseLib, and on ELF
#       every exported symbol has as its default version one of the nodes of
#       the version script src/KelvoBaseLib.map (KELVOBASELIB_1.0, or the
#       node of the minor version that added it). With a
#       reference (the Linux library of the same word size, for the DLL), both
#       export the same functions and variables, and the library exports the
#       class data (virtual tables, type information) the reference exports.
#   check_library.sh imports <dll>
#       Every DLL that the DLL needs, directly or through another, is a system
#       DLL or lies beside it (the compiler's runtime DLLs).
set -euo pipefail

# The version nodes of the ELF library's exported symbols: those that the
# version script defines, one a line.
version_script="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)/src/KelvoBaseLib.map"
version_nodes() { sed -n 's/^\(KELVOBASELIB_[0-9.]*\) *{.*/\1/p' "$version_script"; }

die() { echo "$*" >&2; exit 1; }

format_of() {
  case "$(head -c 4 "$1" | od -An -c | tr -d ' ')" in
    177ELF) echo elf ;;
    MZ*) echo pe ;;
    *) die "$1: neither an ELF nor a PE file" ;;
  esac
}

# The ELF library's exported symbols as name@@version (name@version for a
# non-default one, the bare name for an unversioned one), one a line. The
# absolute symbol that stands for a version definition is not an export.
versioned_exports() { nm -D --defined-only "$1" | awk 'NF == 3 && $2 != "A" { print $3 }'; }

# Mangled names of the export table, one a line.
mangled_exports() {
  case "$(format_of "$1")" in
    elf) versioned_exports "$1" | sed 's/@.*//' ;;
    pe) objdump -p "$1" \
          | sed -n '/^\[Ordinal\/Name Pointer\] Table/,/^$/s/^[[:space:]]*\[ *[0-9]*\] //p' ;;
  esac
}

# The exported names, mangled (complete and base constructors, say, demangle
# alike but are separate exports). AddressSanitizer adds an indicator symbol
# (__odr_asan.<name>) for each exported variable; it is not the library's.
exports_of() { mangled_exports "$1" | grep -v '^__odr_asan\.' | sort -u; }

# Class data: the virtual tables and type information of exported classes.
# MinGW emits these for a class marked as a whole in every module that sees
# its definition, so the DLL may export some that the Linux library, which
# emits them only where it needs them, does not. The type information's name
# string (_ZTS) is exported on Linux only.
class_data() { grep -E '^_ZT[VI]' || true; }

# Functions of the Linux library that the DLL does not have: they are
# declared only where they can work (DispatcherObject::GetPollDescriptor,
# DispatcherObject.h).
linux_only() { grep -v -x -E '_ZN12KelvoBaseLib16DispatcherObject17GetPollDescriptorEPi' || true; }
code_and_variables() { grep -v -E '^_ZT[VIS]' || true; }

check_exports() {
  local lib="$1" reference="${2:-}" all outside
  [ -f "$lib" ] || die "missing $lib"
  all="$(exports_of "$lib")"
  [ -n "$all" ] || die "$lib exports nothing"
  outside="$(c++filt <<<"$all" \
             | grep -v -E '^((typeinfo name for |typeinfo for |vtable for )?KelvoBaseLib::)' \
             || true)"
  [ -z "$outside" ] || die "$(printf '%s exports names outside the namespace KelvoBaseLib:\n%s' \
                             "$lib" "$outside")"
  echo "$(basename "$lib"): $(wc -l <<<"$all") exported names, all in KelvoBaseLib"
  if [ "$(format_of "$lib")" = elf ]; then
    local nodes unversioned
    nodes="$(version_nodes | paste -s -d ' ' -)"
    [ -n "$nodes" ] || die "no version node in $version_script"
    unversioned="$(versioned_exports "$lib" \
                   | awk -v nodes="$nodes" '
                       BEGIN { split(nodes, list, " "); for (i in list) known[list[i]] = 1 }
                       { at = index($0, "@@"); if (!at || !(substr($0, at + 2) in known)) print }' \
                   | c++filt)"
    [ -z "$unversioned" ] || die "$(printf 'exported without a version of %s (%s):\n%s' \
                                   "$(basename "$version_script")" "$nodes" "$unversioned")"
    # Each node is defined, also one that lists no name yet: a program built
    # against it records it.
    local defined node
    defined="$(nm -D --defined-only "$lib" | awk 'NF == 3 && $2 == "A" { print $3 }')"
    for node in $nodes; do
      grep -q -x -F "$node" <<<"$defined" || die "$(basename "$lib") does not define the version $node"
    done
    echo "$(basename "$lib"): every exported symbol has a version of $nodes" \
         "($(versioned_exports "$lib" | sed -n 's/.*@@//p' | sort | uniq -c | awk '{ printf "%s%s: %s", sep, $2, $1; sep = ", " }'))"
  fi
  [ -n "$reference" ] || return 0

  [ -f "$reference" ] || die "missing reference library $reference"
  local ref difference missing
  ref="$(exports_of "$reference" | linux_only)"
  difference="$(diff <(code_and_variables <<<"$ref") <(code_and_variables <<<"$all") \
                | sed -n 's/^\([<>]\) /\1 /p' | c++filt || true)"
  [ -z "$difference" ] || die "$(printf 'functions and variables differ (< %s, > %s):\n%s' \
                                "$reference" "$lib" "$difference")"
  missing="$(comm -23 <(class_data <<<"$ref") <(class_data <<<"$all") | c++filt)"
  [ -z "$missing" ] || die "$(printf 'class data exported by %s but not by %s:\n%s' \
                             "$reference" "$lib" "$missing")"
  echo "$(basename "$lib") exports the $(code_and_variables <<<"$all" | wc -l) functions" \
       "and variables of $(basename "$reference") and its class data"
}

# The DLLs a PE file imports, one a line.
imported_dlls() { objdump -p "$1" | sed -n 's/^[[:space:]]*DLL Name: //p' | sort -u; }

# The system's own: the kernel, the C runtime every MinGW program uses, and
# the API sets that stand for parts of them.
is_system_dll() { grep -q -i -x -E '(kernel32|msvcrt|api-ms-win-.*)\.dll' <<<"$1"; }

check_imports() {
  local dll="$1" dir pending checked=" " file name beside missing=""
  [ "$(format_of "$dll")" = pe ] || die "$dll is not a PE file"
  dir="$(dirname "$dll")"
  pending=("$dll")
  while [ ${#pending[@]} -gt 0 ]; do
    file="${pending[0]}"
    pending=("${pending[@]:1}")
    while read -r name; do
      [ -n "$name" ] && ! is_system_dll "$name" || continue
      beside="$(find "$dir" -maxdepth 1 -iname "$name" -print -quit)"
      if [ -z "$beside" ]; then
        missing+="$(basename "$file") needs $name"$'\n'
      elif [[ "$checked" != *" $name "* ]]; then
        checked+="$name "
        pending+=("$beside")
      fi
    done < <(imported_dlls "$file")
  done
  [ -z "$missing" ] || die "$(printf 'DLLs neither of the system nor beside %s:\n%s' \
                             "$(basename "$dll")" "$missing")"
  echo "$(basename "$dll") runs from $dir: it needs$checked beside it," \
       "and $(imported_dlls "$dll" | tr '\n' ' ')"
}

case "${1:-}" in
  names) exports_of "$2" | c++filt ;;
  exports) check_exports "$2" "${3:-}" ;;
  imports) check_imports "$2" ;;
  *) die "usage: $0 names|exports|imports <library> [reference]" ;;
esac
