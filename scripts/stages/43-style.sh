#!/usr/bin/env bash
# Style: every C++ file follows .clang-format, and the library's own sources
# pass the checks of .clang-tidy with no warning.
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

build="$(kelvo_preset_dir tidy)"
kelvo_preset_build tidy >/dev/null  # generated files, if any
# The Win32 backend is checked by the Windows build; clang-tidy here sees
# the POSIX configuration.
mapfile -t library < <(printf '%s\n' "${sources[@]}" | grep -E '^src/.*\.cpp$' | grep -v '^src/platform/win32/')
status=0
for file in "${library[@]}"; do
  clang-tidy -p "$build" --quiet "$file" 2>&1 | grep -E "(warning|error):" && status=1
done
[ $status -eq 0 ] && echo "clang-tidy: ${#library[@]} sources, no warning"
exit $status
