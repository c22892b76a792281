#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Style: every C++ file follows .clang-format and is named as CONTRIBUTING.md
# says, and the library's own sources pass the checks of .clang-tidy with no
# warning.
set -eu
source "$(dirname "$0")/../lib.sh"
kelvo_install_native
kelvo_apt_install clang-format clang-tidy
cd "$KELVO_ROOT"
mapfile -t sources < <(git ls-files '*.h' '*.cpp' 2>/dev/null || find include src tests bench tools fuzz examples -name '*.h' -o -name '*.cpp')
if ! clang-format --dry-run --Werror "${sources[@]}"; then
  echo "clang-format: the files above differ from .clang-format (run clang-format -i)" >&2
  exit 1
fi
echo "clang-format: ${#sources[@]} files follow .clang-format"

# File names: PascalCase after what they hold, except what the build's globs
# look for (bench/bench_*.cpp, bench/internal_bench_*.cpp, fuzz/*_fuzzer.cpp)
# and a program's main.cpp.
misnamed="$(printf '%s\n' "${sources[@]}" | grep -Ev '(^|/)[A-Z][A-Za-z0-9]*\.(h|cpp)$' \
  | grep -Ev '^bench/(internal_)?bench_[a-z_]+\.cpp$|^fuzz/[a-z_]+_fuzzer\.cpp$|(^|/)main\.cpp$' \
  || true)"
if [ -n "$misnamed" ]; then
  printf '%s\n' "$misnamed" >&2
  echo "file names: the files above are not named in PascalCase (CONTRIBUTING.md)" >&2
  exit 1
fi
echo "file names: ${#sources[@]} files named as CONTRIBUTING.md says"

build="$(kelvo_preset_dir tidy)"
kelvo_preset_build tidy >/dev/null  # generated files, if any
# The Linux configuration: every library source but the Win32 backend.
mapfile -t library < <(printf '%s\n' "${sources[@]}" | grep -E '^src/.*\.cpp$' | grep -v '^src/platform/win32/')
status=0
for file in "${library[@]}"; do
  clang-tidy -p "$build" --quiet "$file" 2>&1 | grep -E "(warning|error):" && status=1
done
[ $status -eq 0 ] && echo "clang-tidy: ${#library[@]} sources (Linux), no warning"

# The Win32 backend, as clang sees it for the mingw-w64 i686 target with
# mingw-w64's own headers (the compile commands are GCC's: the one option
# clang does not know is dropped).
kelvo_install_windows_i686
win32_build="$(kelvo_preset_dir tidy-win32)"
kelvo_preset_configure tidy-win32
sed -i 's/ -fno-keep-inline-dllexport//g' "$win32_build/compile_commands.json"
win32_args=(--extra-arg=--target=i686-w64-mingw32 --extra-arg=-nostdinc++ --extra-arg=-nostdlibinc)
while read -r dir; do
  win32_args+=("--extra-arg=-isystem$dir")
done < <(echo | i686-w64-mingw32-g++-posix -xc++ -E -v - 2>&1 \
           | sed -n '/#include <...> search starts/,/End of search/p' | sed -n 's/^ \(\/.*\)/\1/p')
mapfile -t win32 < <(printf '%s\n' "${sources[@]}" | grep -E '^src/platform/win32/.*\.cpp$')
win32_status=0
for file in "${win32[@]}"; do
  clang-tidy -p "$win32_build" --quiet "${win32_args[@]}" "$file" 2>&1 \
    | grep -E "(warning|error):" && win32_status=1
done
[ $win32_status -eq 0 ] && echo "clang-tidy: ${#win32[@]} sources (Win32 backend), no warning"
[ $status -eq 0 ] && [ $win32_status -eq 0 ]
