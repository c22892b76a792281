#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Every libFuzzer target under fuzz/ for a bounded time (FUZZ_SECONDS, one
# minute by default), with AddressSanitizer and UBSan. A crash, a sanitizer
# report or a failed check fails the stage. Seeds come from fuzz/corpus/<t>/;
# new inputs go to the build folder, never into the repository.
set -eu
source "$(dirname "$0")/../lib.sh"
kelvo_install_native
kelvo_apt_install clang libclang-rt-14-dev
seconds="${FUZZ_SECONDS:-60}"
build="$(kelvo_preset_dir fuzz)"
# Coverage instrumentation everywhere (the fuzz preset's flags); the
# fuzzer's main only in the targets.
kelvo_preset_build fuzz
status=0
found=0
for target in "$build"/bin/*_fuzzer; do
  [ -x "$target" ] || continue
  found=1
  name=$(basename "$target" _fuzzer)
  work="$build/corpus/$name"
  mkdir -p "$work"
  seeds="$KELVO_ROOT/fuzz/corpus/$name"
  [ -d "$seeds" ] || { echo "no seed corpus for $name in $seeds" >&2; status=1; continue; }
  if (cd "$build" && ASAN_OPTIONS=detect_leaks=1 "$target" -max_total_time="$seconds" \
        -print_final_stats=1 -timeout=10 -rss_limit_mb=2048 "$work" "$seeds" \
        >"$build/$name.log" 2>&1); then
    runs=$(grep -Eo 'stat::number_of_executed_units: *[0-9]+' "$build/$name.log" | grep -Eo '[0-9]+$' || echo "?")
    echo "fuzz $name: $runs executions, no crash"
  else
    echo "fuzz $name FAILED (log: $build/$name.log)" >&2
    tail -n 40 "$build/$name.log" >&2
    status=1
  fi
done
[ "$found" -eq 1 ] || { echo "no fuzz targets were built" >&2; exit 1; }
exit $status
