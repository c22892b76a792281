#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Checks the model of the Linux wait protocol (WaitProtocol.pml) with Spin:
# every configuration exhaustively, which must show no error, then every
# planted fault, which must show one. Needs spin and gcc on PATH.
#
#   check_model.sh [build-dir]       all of it (build-dir: build/model)
#   check_model.sh [build-dir] 3     configuration 3 only
#
# MODEL_JOBS (2) searches run at once; the results are printed in order
# once all have ended.
#
# The search keeps every state (collapse compression, never bitstate
# hashing), so a pass is a proof for that configuration; each takes under a
# minute and 1.5 GB. pan is built without optimisation: gcc -O2
# spends longer on its large switch than the searches run.
set -eu
here="$(cd "$(dirname "$0")" && pwd)"
out="${1:-$here/../../../build/model}"
only="${2:-}"
mkdir -p "$out"
out="$(cd "$out" && pwd)"
model="$here/WaitProtocol.pml"

# The configurations (see the end of the model).
configs="1:single 2:manual 3:any 4:crossed 5:manual-any 6:destroy 7:destroy-single 8:same
  9:rewait 10:spin-manual 11:spin-auto 12:maximum 13:poll-single 14:poll-any
  15:poll-manual 16:poll-become 17:poll-become-manual"
# Each planted fault with the configuration that shows it soonest.
faults="GRANT_BEFORE_UNLINK:1 TIMEOUT_IGNORES_QUEUED:1 RELEASE_ALL_WAKES_ONE:2
  SIGNAL_IGNORES_ANNOUNCED:1 RESET_CLEARS_QUEUED:1 UNLOCK_WAKES_ONE:1
  TAKE_WITHOUT_WAKE:3 ENTER_TAKES_UNCLAIMED:3 POP_DROPS_SIGNAL:4
  SIGNAL_IGNORES_SPINNER:1 SPINNER_TIMEOUT_DROPS_RESERVED:1
  SPINNER_QUEUES_OVER_RESERVED:1 RELEASE_ALL_SKIPS_SPINNER:2
  SPINNER_WITHOUT_LOCK_CHECK:1 MAXIMUM_THROUGH_LOCK_PASSES:12
  TAKE_LEAVES_READY:16 SIGNAL_NOT_READY:13 FAST_SIGNAL_WHEN_POLLABLE:13
  RESET_WITHOUT_LOCK_WHEN_POLLABLE:13 READINESS_FROM_FIRST_TRY:14"

# run <dir> <spin args...>: builds pan in <dir> and searches; the log is
# <dir>/pan.log. Fails only when the search could not run or was cut short.
run() {
  local dir="$1"; shift
  mkdir -p "$dir"
  cp "$model" "$dir/"
  (cd "$dir" && spin -a "$@" WaitProtocol.pml >spin.log 2>&1 \
    && gcc -O0 -w -DSAFETY -DCOLLAPSE -DMEMLIM=3500 -o pan pan.c \
    && { /usr/bin/env time -f 'time %e s, peak %M KB' ./pan -E -m20000 >pan.log 2>&1 || true; }) \
    || { echo "model: could not build the search in $dir" >&2; cat "$dir/spin.log" >&2; return 1; }
  if grep -q "max search depth too small" "$dir/pan.log"; then
    echo "model: search depth too small in $dir" >&2
    return 1
  fi
}

# figures <dir>: the search's figures on one line.
figures() {
  local log="$1/pan.log"
  printf '%s states, %s transitions, depth %s, %s MB, %s' \
    "$(sed -n 's/^ *\([0-9.e+]*\) states, stored.*/\1/p' "$log")" \
    "$(sed -n 's/^ *\([0-9.e+]*\) transitions.*/\1/p' "$log")" \
    "$(sed -n 's/.*depth reached \([0-9]*\).*/\1/p' "$log")" \
    "$(sed -n 's/^ *\([0-9.]*\).*total actual memory usage.*/\1/p' "$log")" \
    "$(grep '^time' "$log")"
}

errors() { sed -n 's/.*errors: \([0-9]*\).*/\1/p' "$1/pan.log"; }

# check_config <config> <name>: the configuration must show no error.
check_config() {
  local dir="$out/$2"
  run "$dir" -DCONFIG="$1" || return 1
  if [ "$(errors "$dir")" = 0 ]; then
    echo "model $2: no error; $(figures "$dir")"
  else
    echo "model $2: ERROR (trail: cd $dir && spin -t -p -DCONFIG=$1 WaitProtocol.pml)"
    grep -E "violated|invalid end" "$dir/pan.log" | head -n 3
    return 1
  fi
}

# check_fault <fault> <config>: the planted fault must show an error.
check_fault() {
  local dir="$out/fault-$1"
  run "$dir" -DCONFIG="$2" -DFAULT_"$1"=1 || return 1
  if [ "$(errors "$dir")" != 0 ]; then
    echo "model fault $1: found (configuration $2); $(figures "$dir")"
  else
    echo "model fault $1: NOT FOUND in configuration $2"
    return 1
  fi
}

# spawn <result> <check...>: runs a check in the background, at most
# MODEL_JOBS (2) at a time; its output goes to <result>, its status beside.
jobs_max="${MODEL_JOBS:-2}"
results=""
spawn() {
  local result="$1"; shift
  while [ "$(jobs -pr | wc -l)" -ge "$jobs_max" ]; do wait -n || true; done
  (set +e; "$@" >"$result" 2>&1; echo "$?" >"$result.status") &
  results="$results $result"
}

for entry in $configs; do
  config="${entry%%:*}"
  [ -n "$only" ] && [ "$only" != "$config" ] && continue
  spawn "$out/${entry#*:}.result" check_config "$config" "${entry#*:}"
done
if [ -z "$only" ]; then
  for entry in $faults; do
    spawn "$out/fault-${entry%%:*}.result" check_fault "${entry%%:*}" "${entry#*:}"
  done
fi
wait

status=0
for result in $results; do
  if [ "$(cat "$result.status")" = 0 ]; then
    cat "$result"
  else
    cat "$result" >&2
    status=1
  fi
done
exit $status
