#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Header hygiene of include/KelvoBaseLib/*.h, so that any C++11 program can
# include any public header:
#   - each header compiles on its own, and twice in one unit (its guard);
#   - all headers compile together;
#   - as C++11, C++17 and C++20, with -Wall -Wextra -Wpedantic -Werror,
#     under g++ and clang++;
#   - a header includes only standard C++ headers, other public headers and
#     the compiler's intrinsics, never a platform header;
#   - the umbrella header KelvoBaseLib.h includes every other header;
#   - a dropped Result or Semaphore::Release warns in C++11, 14 and 17.
set -eu
source "$(dirname "$0")/../lib.sh"
kelvo_apt_install g++ clang

include="$KELVO_ROOT/include"
headers=("$include"/KelvoBaseLib/*.h)
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "headers: $*" >&2; failures=$((failures + 1)); }

umbrella="$include/KelvoBaseLib/KelvoBaseLib.h"
for header in "${headers[@]}"; do
  name="KelvoBaseLib/$(basename "$header")"
  while read -r line; do
    # The compiler's own intrinsics (MSVC's intrin.h) are no platform header.
    [[ "$line" =~ ^#[[:space:]]*include[[:space:]]*\<(KelvoBaseLib/(internal/)?[A-Za-z0-9_]+\.h|[a-z_]+|intrin\.h)\> ]] \
      || fail "$name: '$line': only <KelvoBaseLib/...h> and standard C++ headers"
  done < <(grep -E '^[[:space:]]*#[[:space:]]*include' "$header" | sed 's/^[[:space:]]*//')
  if [ "$header" != "$umbrella" ] && ! grep -q "#include <$name>" "$umbrella"; then
    fail "KelvoBaseLib.h does not include <$name>"
  fi
  printf '#include <%s>\n#include <%s>\n' "$name" "$name" \
    > "$work/$(basename "$header" .h).cpp"
done
for header in "${headers[@]}"; do
  printf '#include <KelvoBaseLib/%s>\n' "$(basename "$header")"
done > "$work/all-headers.cpp"

units=("$work"/*.cpp)
compiled=0
for compiler in g++ clang++; do
  for standard in c++11 c++17 c++20; do
    for unit in "${units[@]}"; do
      if ! "$compiler" -std="$standard" -Wall -Wextra -Wpedantic -Werror \
          -fsyntax-only -I "$include" "$unit"; then
        fail "$(basename "$unit" .cpp) with $compiler -std=$standard"
      fi
      compiled=$((compiled + 1))
    done
  done
done

# A Result, or the failure flag of Semaphore::Release, that a caller drops
# draws -Wunused-result in every standard, under both compilers: each caller
# that drops one fails with -Werror=unused-result, for that reason, and the
# same caller that checks them compiles.
mkdir "$work/nodiscard"
cat > "$work/nodiscard/caller.cpp" <<'EOF'
#include <KelvoBaseLib/DispatcherObject.h>
KelvoBaseLib::Result Make() { return KelvoBaseLib::Result(0); }
bool Use(KelvoBaseLib::Event& event, KelvoBaseLib::Semaphore& semaphore) {
#if DROP == 1
  Make();
#elif DROP == 2
  event.Set();
#elif DROP == 3
  semaphore.Release();
#endif
  return Make().IsOK() && event.Set().IsOK() && !semaphore.Release();
}
EOF
nodiscard_checks=0
for compiler in g++ clang++; do
  for standard in c++11 c++14 c++17; do
    for drop in 0 1 2 3; do
      what="$compiler -std=$standard, dropping case $drop"
      if "$compiler" -std="$standard" -Wall -Wextra -Wpedantic -Werror=unused-result \
          -fsyntax-only -DDROP="$drop" -I "$include" "$work/nodiscard/caller.cpp" \
          > "$work/nodiscard/out.txt" 2>&1; then
        [ "$drop" -eq 0 ] || fail "$what compiles: nothing warns of the dropped value"
      elif [ "$drop" -eq 0 ]; then
        fail "$what does not compile: $(cat "$work/nodiscard/out.txt")"
      elif ! grep -q 'unused-result' "$work/nodiscard/out.txt"; then
        fail "$what fails for another reason: $(cat "$work/nodiscard/out.txt")"
      fi
      nodiscard_checks=$((nodiscard_checks + 1))
    done
  done
done

if [ "$failures" -ne 0 ]; then
  echo "headers: $failures problem(s)" >&2
  exit 1
fi
echo "headers: ${#headers[@]} headers, $compiled compilations clean," \
     "$nodiscard_checks callers that drop a result or check it as expected"
