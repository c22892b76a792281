#!/bin/sh
# wine-run.sh <wine-prefix> [<program.exe> [arguments...]]
#
# Runs a Windows program of the cross build under Wine: in the given prefix
# (the build's own, created on first use), quietly, with no window and no
# prompt to install Wine's Mono or Gecko add-ons. CMake uses it as the
# emulator of the Windows build, for test discovery and for CTest; it also
# works by hand. Exits with the program's exit status; with no program, only
# creates the prefix.
set -eu
prefix=$1
shift
case "$prefix" in /*) ;; *) prefix="$PWD/$prefix" ;; esac

export WINEPREFIX="$prefix"
export WINEARCH=win32
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
unset DISPLAY WAYLAND_DISPLAY

# The first run creates the prefix; parallel runs wait for it.
if [ ! -f "$prefix/.kelvo-ready" ]; then
  mkdir -p "$(dirname "$prefix")"
  (
    flock 9
    if [ ! -f "$prefix/.kelvo-ready" ]; then
      wineboot -i >"$prefix.log" 2>&1 || { cat "$prefix.log" >&2; exit 1; }
      touch "$prefix/.kelvo-ready"
    fi
  ) 9>"$prefix.lock"
fi

[ $# -gt 0 ] || exit 0
exec wine "$@"
