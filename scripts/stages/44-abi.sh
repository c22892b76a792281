#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# The binary interface against the recorded baseline: the shared library of
# each architecture of abi/ is built with debug information and compared
# with abidiff. A change that can break a program built against the
# baseline fails with abidiff's report; additions pass and are listed. The
# baseline moves only by scripts/update-abi-baseline.sh, with a NEWS.md
# entry.
set -eu
source "$(dirname "$0")/../lib.sh"
source "$(dirname "$0")/../abi.sh"
kelvo_install_abi
kelvo_apt_install binutils

status=0
for arch in $KELVO_ABI_ARCHES; do
  baseline="$KELVO_ROOT/abi/KelvoBaseLib-$arch.abi"
  current="$KELVO_ROOT/build/abi-$arch/KelvoBaseLib.abi"
  if [ ! -f "$baseline" ]; then
    echo "abi $arch: no baseline abi/$(basename "$baseline")" >&2
    status=1
    continue
  fi
  kelvo_abi_dump "$arch" "$current"
  bash "$KELVO_ROOT/tests/library/check_library.sh" exports \
    "$KELVO_ROOT/build/abi-$arch/lib/libKelvoBaseLib.so"
  if kelvo_abi_compare "$baseline" "$current"; then
    echo "abi $arch: compatible with abi/$(basename "$baseline")"
  else
    echo "abi $arch: INCOMPATIBLE with abi/$(basename "$baseline") (report above)" >&2
    status=1
  fi
done

# Symbols the Debian symbols file does not list yet: additions, recorded by
# scripts/update-abi-baseline.sh (the package build fails on a listed
# symbol that is gone).
unlisted="$(comm -23 \
  <(kelvo_debian_symbols - "$KELVO_ROOT/build/abi-x86_64/lib/libKelvoBaseLib.so" \
      "$KELVO_ROOT/build/abi-i386/lib/libKelvoBaseLib.so" | sed 's/ [^ ]*$//' | LC_ALL=C sort) \
  <(sed 's/ [^ ]*$//' "$KELVO_ROOT/debian/libkelvobaselib1.symbols" | LC_ALL=C sort))"
if [ -n "$unlisted" ]; then
  printf 'symbols not yet in debian/libkelvobaselib1.symbols:\n%s\n' "$unlisted"
fi
exit $status
