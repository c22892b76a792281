#!/usr/bin/env bash
# The whole test suite under ThreadSanitizer; any report fails the stage.
set -eu
source "$(dirname "$0")/../lib.sh"
kelvo_install_native
build="$KELVO_ROOT/build/tsan"
kelvo_configure_build "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKELVOBASELIB_BUILD_EXAMPLES=OFF \
  -DCMAKE_CXX_FLAGS="-fsanitize=thread -fno-omit-frame-pointer" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=thread" \
  -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=thread"
TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1" kelvo_ctest "$build"
