#!/usr/bin/env bash
# The whole test suite under ThreadSanitizer; any report fails the stage.
set -eu
source "$(dirname "$0")/../lib.sh"
kelvo_install_native
build="$KELVO_ROOT/build/tsan"
kelvo_configure_sanitized "$build" thread ""
TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1" kelvo_ctest "$build"
