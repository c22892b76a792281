#!/usr/bin/env bash
# The whole test suite under AddressSanitizer and UndefinedBehaviorSanitizer.
# Any report aborts the test that made it, so it fails the stage.
set -eu
source "$(dirname "$0")/../lib.sh"
kelvo_install_native
build="$KELVO_ROOT/build/asan-ubsan"
kelvo_configure_sanitized "$build" address,undefined -fno-sanitize-recover=all
ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1" \
UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
  kelvo_ctest "$build"
