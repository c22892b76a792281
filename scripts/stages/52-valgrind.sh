#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Valgrind memcheck over every test binary of the native build: no error and
# no leak. valgrind.supp covers exactly three things: the measurement of
# the memory routines, which times copies of bytes the allocator delivered
# without writing them first; glibc's vectorised wmemcmp over-read; and the
# waitable objects' late wake-ups, which name a waiter's or an object's
# address after it may be gone. Test binaries that replace operator new keep
# their replacement (nouserintercepts); valgrind still sees its malloc calls.
set -eu
source "$(dirname "$0")/../lib.sh"
kelvo_apt_install valgrind
kelvo_install_native
# The native build, brought up to date (after the native stage, nothing to do).
kelvo_preset_build native >/dev/null
build="$(kelvo_preset_dir native)"
supp="$KELVO_ROOT/scripts/valgrind.supp"
status=0
for test in "$build"/bin/*_test; do
  [ -x "$test" ] || continue
  name=$(basename "$test")
  log="$build/valgrind-$name.log"
  if valgrind --tool=memcheck --error-exitcode=99 --leak-check=full \
       --errors-for-leak-kinds=definite,indirect,possible --show-leak-kinds=definite,indirect,possible \
       --suppressions="$supp" --fair-sched=yes --quiet \
       --soname-synonyms=somalloc=nouserintercepts \
       "$test" --gtest_brief=1 >"$log" 2>&1; then
    echo "memcheck clean: $name"
  else
    echo "memcheck FAILED: $name (log: $log)" >&2
    tail -n 60 "$log" >&2
    status=1
  fi
done
exit $status
