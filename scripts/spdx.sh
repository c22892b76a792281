#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# The licence line of every source file: `SPDX-License-Identifier:
# Apache-2.0` in the file's comment syntax, on the first line, or on the
# second after a shebang.
#
#   scripts/spdx.sh --check   lists the files without it; fails if any
#   scripts/spdx.sh --fix     adds it where it is missing
#
# Source files are those git knows (tracked, or new and not ignored): C++,
# CMake, shell, Python, awk, gnuplot, Doxygen, pkg-config and manual page
# templates, the linker version script, the Promela model, and every file
# that starts with a shebang. Data (fuzz corpora, images), documents and
# generated files (abi/) are not.
set -eu
source "$(dirname "$0")/lib.sh"

identifier="SPDX-License-Identifier: Apache-2.0"

# The licence line for a file, or nothing if the file is not a source file.
licence_line() {
  case "$1" in
    fuzz/corpus/* | abi/* | debian/*.symbols) return 0 ;;
    *.h | *.hpp | *.cpp | *.cc | *.cxx) echo "// $identifier" ;;
    *.map | *.pml) echo "/* $identifier */" ;;
    *.1.in) echo ".\\\" $identifier" ;;
    *.sh | *.py | *.cmake | */CMakeLists.txt | CMakeLists.txt | *.cmake.in | *.pc.in | *.awk \
      | *.gp | Doxyfile.in | */Doxyfile.in) echo "# $identifier" ;;
    *) if [ "$(head -c 2 "$1")" = "#!" ]; then echo "# $identifier"; fi ;;
  esac
}

mode="${1:-}"
case "$mode" in
  --check | --fix) ;;
  *) echo "usage: $0 --check|--fix" >&2; exit 2 ;;
esac

cd "$KELVO_ROOT"
missing=()
checked=0
while IFS= read -r -d '' file; do
  [ -f "$file" ] && [ ! -L "$file" ] || continue
  line="$(licence_line "$file")"
  [ -n "$line" ] || continue
  checked=$((checked + 1))
  position=1
  [ "$(head -c 2 "$file")" = "#!" ] && position=2
  [ "$(sed -n "${position}p" "$file")" = "$line" ] && continue
  if [ "$mode" = --check ]; then
    missing+=("$file")
    continue
  fi
  # Insert, keeping the file's mode; a line elsewhere in the file is left
  # to the reader (it would show in --check only if misplaced).
  if [ ! -s "$file" ]; then
    echo "$line" >"$file"
  elif [ "$position" = 2 ]; then
    sed -i "1a $line" "$file"
  else
    sed -i "1i $line" "$file"
  fi
  missing+=("$file")
done < <(git ls-files -z --cached --others --exclude-standard)

if [ "$mode" = --fix ]; then
  echo "spdx: added the licence line to ${#missing[@]} of $checked source files"
  exit 0
fi
if [ ${#missing[@]} -gt 0 ]; then
  printf 'spdx: no "%s" line at the top of:\n' "$identifier" >&2
  printf '  %s\n' "${missing[@]}" >&2
  echo "spdx: ${#missing[@]} of $checked source files; scripts/spdx.sh --fix adds it" >&2
  exit 1
fi
echo "spdx: all $checked source files carry \"$identifier\""
