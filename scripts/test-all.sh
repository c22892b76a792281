#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Runs the whole test suite: every stage under scripts/stages/, in order.
# Each stage installs what it needs, builds and tests one target or check.
# Exits non-zero when any stage fails; a stage is never skipped silently.
# Each stage's output goes to build/logs/<stage>.log: a stage that passes
# shows one line, one that fails shows its log.
set -u
source "$(dirname "$0")/lib.sh"

stages=("$KELVO_ROOT"/scripts/stages/*.sh)

list_stages() {
  local stage
  for stage in "${stages[@]}"; do printf '  %s\n' "$(basename "$stage" .sh)"; done
}

usage() {
  cat <<EOF
usage: bash scripts/test-all.sh [--verbose] [<filter>]

Runs the stages of scripts/stages/ in order: all of them, or those whose
names contain <filter> (native, linux-i386, windows, abi, ...). A stage that
passes prints one line; one that fails prints its log, which stays in
build/logs/<stage>.log either way. The last line reads
"stages: N passed, N failed"; the exit status is non-zero when a stage
failed or when no stage matches the filter.

  --verbose   show every stage's output as it runs
  --help      this text

Environment: KELVO_JOBS (parallel jobs, all cores by default), FUZZ_SECONDS
(time of each fuzz target).

Stages:
$(list_stages)
EOF
}

verbose=0
filter=""
while [ $# -gt 0 ]; do
  case "$1" in
    -h|--help) usage; exit 0 ;;
    -v|--verbose) verbose=1 ;;
    -*) echo "test-all.sh: unknown option $1" >&2; usage >&2; exit 2 ;;
    *)
      if [ -n "$filter" ]; then
        echo "test-all.sh: one filter only ('$filter', then '$1')" >&2; exit 2
      fi
      filter="$1" ;;
  esac
  shift
done

selected=()
for stage in "${stages[@]}"; do
  name="$(basename "$stage" .sh)"
  if [ -z "$filter" ] || [[ "$name" == *"$filter"* ]]; then selected+=("$stage"); fi
done
if [ ${#selected[@]} -eq 0 ]; then
  printf "test-all.sh: no stage matches '%s'. Stages:\n" "$filter" >&2
  list_stages >&2
  exit 2
fi

# A whole run leaves about 4 GiB under build/ (a build tree per target, the
# packages, the fuzz corpora) and writes its consumers' trees to the
# temporary folder. On a disk without that room stages fail part-way, some
# with logs that could not even be written: say so before the run, and
# beside a stage that failed with the disk all but full.
# Prints the MiB free for build/ when they are fewer than $1; fails otherwise.
free_below() {
  local free
  free="$(kelvo_free_mib)"
  [ -n "$free" ] && [ "$free" -lt "$1" ] && echo "$free"
}
needed_mib=6144
if free="$(free_below "$needed_mib")"; then
  printf 'test-all.sh: warning: %s MiB free for build/; a whole run needs about %s MiB\n' \
    "$free" "$needed_mib" >&2
fi

logs="$KELVO_ROOT/build/logs"
mkdir -p "$logs"
failed=()
summary=()
for stage in "${selected[@]}"; do
  name="$(basename "$stage" .sh)"
  log="$logs/$name.log"
  start=$(date +%s)
  if [ "$verbose" -eq 1 ]; then
    kelvo_log "stage $name"
    if (set -o pipefail; bash "$stage" 2>&1 | tee "$log"); then status=passed; else status=FAILED; fi
    seconds=$(( $(date +%s) - start ))
  else
    printf '==> %-24s ' "$name"
    if bash "$stage" >"$log" 2>&1 </dev/null; then status=passed; else status=FAILED; fi
    seconds=$(( $(date +%s) - start ))
    if [ "$status" = passed ]; then
      printf 'passed %5ss\n' "$seconds"
    else
      printf 'FAILED %5ss, its log (%s):\n' "$seconds" "${log#"$KELVO_ROOT"/}"
      cat "$log"
      printf '==> %s FAILED (log above)\n' "$name"
    fi
  fi
  if [ "$status" != passed ]; then
    failed+=("$name")
    if free="$(free_below 512)"; then
      printf 'test-all.sh: %s MiB left free for build/: %s may have failed for want of disk space\n' \
        "$free" "$name" >&2
    fi
  fi
  summary+=("$(printf '%-28s %-7s %5ss' "$name" "$status" "$seconds")")
done

printf '\n%s\n' "Stages:"
printf '  %s\n' "${summary[@]}"
printf 'stages: %d passed, %d failed\n' "$(( ${#summary[@]} - ${#failed[@]} ))" "${#failed[@]}"
if [ ${#failed[@]} -gt 0 ]; then
  printf 'failed stages: %s\n' "${failed[*]}"
  exit 1
fi
