#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Runs the whole test suite: every stage under scripts/stages/, in order.
# Each stage installs what it needs, builds and tests one target or check.
# Exits non-zero when any stage fails; a stage is never skipped silently.
#
#   scripts/test-all.sh            all stages
#   scripts/test-all.sh native     only the stages whose names contain "native"
set -u
source "$(dirname "$0")/lib.sh"

filter="${1:-}"
failed=()
summary=()
for stage in "$KELVO_ROOT"/scripts/stages/*.sh; do
  name="$(basename "$stage" .sh)"
  if [ -n "$filter" ] && [[ "$name" != *"$filter"* ]]; then continue; fi
  kelvo_log "stage $name"
  start=$(date +%s)
  if bash "$stage"; then status=passed; else status=FAILED; failed+=("$name"); fi
  summary+=("$(printf '%-28s %-7s %5ss' "$name" "$status" "$(( $(date +%s) - start ))")")
done

printf '\n%s\n' "Stages:"
printf '  %s\n' "${summary[@]}"
printf 'stages: %d passed, %d failed\n' "$(( ${#summary[@]} - ${#failed[@]} ))" "${#failed[@]}"
if [ ${#failed[@]} -gt 0 ]; then
  printf 'failed stages: %s\n' "${failed[*]}"
  exit 1
fi
