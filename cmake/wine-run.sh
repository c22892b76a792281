#!/bin/sh
# SPDX-License-Identifier: Apache-2.0
# wine-run.sh [win32|win64] <wine-prefix> [<program.exe> [arguments...]]
#
# Runs a Windows program of the cross build under Wine: in the given prefix
# (the build's own, created on first use), quietly, with no window and no
# prompt to install Wine's Mono or Gecko add-ons. The first argument names
# the prefix's architecture (win32 when left out): a win32 prefix for the
# i686 build, a win64 one, run by Wine's 64-bit loader, for the x86-64 build.
# CMake uses it as the emulator of the Windows builds, for test discovery and
# for CTest; it also works by hand. Exits with the program's exit status;
# with no program, only creates the prefix.
set -eu
arch=win32
case "${1:-}" in win32|win64) arch=$1; shift ;; esac
prefix=$1
shift
case "$prefix" in /*) ;; *) prefix="$PWD/$prefix" ;; esac

if [ "$arch" = win64 ]; then
  # Debian's wine script prefers the 32-bit loader whenever it is installed.
  loader="$(command -v wine64 || echo /usr/lib/wine/wine64)"
  export WINELOADER="$loader"
else
  loader=wine
fi
export WINEPREFIX="$prefix"
export WINEARCH="$arch"
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
unset DISPLAY WAYLAND_DISPLAY

# The first run creates the prefix; parallel runs wait for it.
if [ ! -f "$prefix/.kelvo-ready" ]; then
  mkdir -p "$(dirname "$prefix")"
  (
    flock 9
    if [ ! -f "$prefix/.kelvo-ready" ]; then
      "$loader" wineboot -i >"$prefix.log" 2>&1 || { cat "$prefix.log" >&2; exit 1; }
      touch "$prefix/.kelvo-ready"
    fi
  ) 9>"$prefix.lock"
fi

[ $# -gt 0 ] || exit 0
exec "$loader" "$@"
