#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# The benchmarks, built as for measuring (Release) and as bench/report
# builds them (the bench preset), and each run once, briefly: they build,
# run and end. No figure is checked here; bench/report measures and writes
# docs/benchmarks.md.
set -eu
source "$(dirname "$0")/../lib.sh"
kelvo_install_native
build="$(kelvo_preset_dir bench)"
kelvo_preset_build bench
# Every source of bench/ is compiled into some program: one that no target
# takes (its target off in the preset, say) would go unmeasured unseen.
for source in "$KELVO_ROOT"/bench/*.cpp; do
  grep -q -F "/$(basename "$source").o" "$build/build.ninja" \
    || { echo "bench smoke: bench/$(basename "$source") is built into no program" >&2; exit 1; }
done
ran=0
for program in kelvo_bench kelvo_internal_bench; do
  binary="$build/bin/$program"
  [ -x "$binary" ] || continue
  log="$build/$program-smoke.txt"
  # One short measurement per benchmark: a fraction of a millisecond, or a
  # single iteration where one takes longer.
  if ! "$binary" --benchmark_min_time=0.0001 >"$log" 2>&1; then
    tail -n 40 "$log" >&2
    echo "bench smoke: $program failed (log: $log)" >&2
    exit 1
  fi
  # A benchmark may skip itself where the machine lacks what it measures
  # (AVX2, say): list those, they are no failure.
  grep 'ERROR OCCURRED' "$log" >&2 || true
  count=$(grep -c -E ' (ns|us|ms|s) +[0-9.]+ (ns|us|ms|s) ' "$log" || true)
  echo "bench smoke: $program ran $count benchmarks"
  ran=$((ran + 1))
done
[ "$ran" -gt 0 ] || { echo "bench smoke: no benchmark program was built" >&2; exit 1; }
