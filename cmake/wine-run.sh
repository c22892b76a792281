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

# Wine's loader, with the address space laid out the same way every time.
# Wine places its shared data at fixed addresses, and a randomised layout
# has now and then put a library there: the program then fails before it
# runs ("failed to map the shared user data"; seen about once in 500 starts
# on two busy cores). The program itself is started the same way, by exec
# at the end.
run_wine() { setarch "$(uname -m)" -R "$loader" "$@"; }

# The prefix's wineserver is started here, to stay a minute after its last
# program. One that Wine starts by itself exits three seconds after its last
# program, and a program started in that moment fails before it runs ("wine
# client error: recvmsg: Connection reset by peer"; seen on two busy cores).
# With the server, Wine's own background processes start too (wineboot), with
# no descriptor of ours: started by a test's program instead, they would hold
# that test's output open, and CTest would wait for them as long as the
# server lives. The first run also creates the prefix; parallel runs wait
# for it under the lock.
server="$(command -v wineserver || echo /usr/lib/wine/wineserver)"
mkdir -p "$prefix"
(
  flock 9
  # 9>&-: what lives on after these commands must not hold the lock.
  started=no
  "$server" -p60 </dev/null >/dev/null 2>&1 9>&- && started=yes
  if [ ! -f "$prefix/.kelvo-ready" ]; then
    run_wine wineboot -i </dev/null >"$prefix.log" 2>&1 9>&- || { cat "$prefix.log" >&2; exit 1; }
    touch "$prefix/.kelvo-ready"
  elif [ "$started" = yes ]; then
    run_wine wineboot </dev/null >/dev/null 2>&1 9>&- || true
  fi
) 9>"$prefix.lock"
[ -f "$prefix/.kelvo-ready" ] || { echo "wine-run.sh: $prefix is not ready" >&2; exit 1; }

[ $# -gt 0 ] || exit 0
exec setarch "$(uname -m)" -R "$loader" "$@"
