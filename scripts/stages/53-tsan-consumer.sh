#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# ThreadSanitizer in a program of a team that uses the library: the
# ordinary (uninstrumented) library, installed, and tests/tsan built with
# -fsanitize=thread by GCC and by Clang. Every guarded scenario must run
# without a report, and each control scenario, which breaks the ordering on
# purpose, must still give one: what the library tells TSan orders what it
# orders, and hides nothing else.
set -eu
source "$(dirname "$0")/../lib.sh"
kelvo_install_native
# Clang and its TSan runtime (a static one, which its programs export).
kelvo_apt_install clang libclang-rt-14-dev

kelvo_preset_build install-check
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
prefix="$work/prefix"
cmake --install "$(kelvo_preset_dir install-check)" --prefix "$prefix" >/dev/null

guarded="gate event semaphore wait-for-any dynamic"
controls="control-gate control-event"
status=0
for cxx in g++ clang++; do
  dir="$work/$cxx"
  cmake -S "$KELVO_ROOT/tests/tsan" -B "$dir" -G Ninja -DCMAKE_CXX_COMPILER="$cxx" \
    -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF >/dev/null
  cmake --build "$dir" >/dev/null
  for scenario in $guarded $controls; do
    log="$dir/$scenario.log"
    exit_status=0
    # Every report is counted (halt_on_error=0); the exit status is then the
    # program's own check. The program finds the library by its run path.
    TSAN_OPTIONS="halt_on_error=0:exitcode=0" \
      "$dir/tsan_consumer" "$scenario" 2>"$log" || exit_status=$?
    reports=$(grep -c '^WARNING: ThreadSanitizer' "$log" || true)
    verdict=ok
    case " $controls " in
      *" $scenario "*) [ "$reports" -gt 0 ] || verdict="FAILED (the race went unreported)" ;;
      *) [ "$reports" -eq 0 ] && [ "$exit_status" -eq 0 ] || verdict="FAILED" ;;
    esac
    printf 'tsan-consumer: %-8s %-14s %3s report(s), exit %s: %s\n' \
      "$cxx" "$scenario" "$reports" "$exit_status" "$verdict"
    if [ "$verdict" != ok ]; then
      cat "$log" >&2
      status=1
    fi
  done
done
exit "$status"
