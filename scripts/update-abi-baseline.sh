#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Regenerates the recorded binary interface from the current tree: the ABI
# baselines abi/KelvoBaseLib-<arch>.abi that the ABI stage compares with,
# and the Debian symbols file debian/libkelvobaselib1.symbols that the
# package build compares with.
#
#   scripts/update-abi-baseline.sh [<version>]
#
# A deliberate step, taken when the interface has grown or, with a new
# major version, changed: the baseline is what released binaries rely on.
# New symbols enter the symbols file with the version given (by default the
# project's version in CMakeLists.txt), written 1.1.0~ for 1.1.0; symbols
# already listed keep theirs.
# Say what changed in NEWS.md.
set -eu
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/abi.sh"
kelvo_install_abi
kelvo_apt_install binutils

version="${1:-$(kelvo_version)}"

mkdir -p "$KELVO_ROOT/abi"
# Without source locations: an edit that moves a declaration is no change of
# the baseline, so its diff shows only what changed in the interface. (The
# ABI stage's own dump keeps them, for the report.)
for arch in $KELVO_ABI_ARCHES; do
  kelvo_abi_dump "$arch" "$KELVO_ROOT/abi/KelvoBaseLib-$arch.abi" --no-show-locs
  kelvo_log "abi/KelvoBaseLib-$arch.abi"
done

kelvo_debian_symbols "$version" \
  "$KELVO_ROOT/build/abi-x86_64/lib/libKelvoBaseLib.so" \
  "$KELVO_ROOT/build/abi-i386/lib/libKelvoBaseLib.so" \
  > "$KELVO_ROOT/debian/libkelvobaselib1.symbols.new"
mv "$KELVO_ROOT/debian/libkelvobaselib1.symbols.new" "$KELVO_ROOT/debian/libkelvobaselib1.symbols"
kelvo_log "debian/libkelvobaselib1.symbols"
git -C "$KELVO_ROOT" --no-pager diff --stat -- abi debian/libkelvobaselib1.symbols || true
