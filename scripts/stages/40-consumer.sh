#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# The installed tree serves a program outside the project: install a build
# into a temporary prefix, check what landed there, then build and run
# tests/consumer once through find_package and once through pkg-config.
# Then the same program with the library built inside it (tests/embed),
# through add_subdirectory and through FetchContent.
set -eu
source "$(dirname "$0")/../lib.sh"
kelvo_install_native
kelvo_apt_install pkgconf binutils

build="$(kelvo_preset_dir install-check)"
kelvo_preset_build install-check
libdir_rel=$(sed -n 's/^CMAKE_INSTALL_LIBDIR:PATH=//p' "$build/CMakeCache.txt")

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
prefix="$work/prefix"
cmake --install "$build" --prefix "$prefix" >/dev/null
libdir="$prefix/$libdir_rel"

fail() { echo "consumer stage: $*" >&2; exit 1; }

# The library: versioned file, SONAME link, development link, SONAME inside.
real=$(find "$libdir" -maxdepth 1 -type f -name 'libKelvoBaseLib.so.1.*')
[ -n "$real" ] || fail "no libKelvoBaseLib.so.1.* in $libdir"
[ -L "$libdir/libKelvoBaseLib.so.1" ] || fail "libKelvoBaseLib.so.1 is not a link"
[ -L "$libdir/libKelvoBaseLib.so" ] || fail "libKelvoBaseLib.so is not a link"
readelf -d "$real" | grep -q 'SONAME.*\[libKelvoBaseLib\.so\.1\]' \
  || fail "SONAME is not libKelvoBaseLib.so.1"
! readelf -d "$real" | grep -q -E 'R(UN)?PATH' \
  || fail "the installed library keeps a run path"
# Only the shared library: the test archive stays in the build tree.
archives=$(find "$prefix" -name '*.a')
[ -z "$archives" ] || fail "static archives installed: $archives"
# Every public header.
for header in "$KELVO_ROOT"/include/KelvoBaseLib/*.h; do
  [ -f "$prefix/include/KelvoBaseLib/$(basename "$header")" ] \
    || fail "header $(basename "$header") not installed"
done
[ -f "$libdir/cmake/KelvoBaseLib/KelvoBaseLibConfigVersion.cmake" ] \
  || fail "no package version file"

# find_package: the consumer's CMakeLists.txt also checks the version file.
cmake -S "$KELVO_ROOT/tests/consumer" -B "$work/with-cmake" -G Ninja \
  -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF >/dev/null
cmake --build "$work/with-cmake" >/dev/null
readelf -d "$work/with-cmake/consumer" | grep -q 'NEEDED.*\[libKelvoBaseLib\.so\.1\]' \
  || fail "the consumer does not load the library by its SONAME"
"$work/with-cmake/consumer"

# pkg-config, with a plain compiler command as a Makefile would run it.
export PKG_CONFIG_PATH="$libdir/pkgconfig"
[ "$(pkg-config --variable=prefix KelvoBaseLib)" = "$prefix" ] \
  || fail "pkg-config prefix is not the install prefix"
# shellcheck disable=SC2046  # the flags are meant to split
"${CXX:-c++}" -std=c++11 -Wall -Wextra -Wpedantic -Werror \
  "$KELVO_ROOT/tests/consumer/main.cpp" -o "$work/consumer-pkg-config" \
  $(pkg-config --cflags --libs KelvoBaseLib)
LD_LIBRARY_PATH="$libdir" "$work/consumer-pkg-config"

# A staged install (DESTDIR) names the final prefix, not the staging area.
DESTDIR="$work/stage" cmake --install "$build" --prefix /opt/kelvo >/dev/null
grep -qx 'prefix=/opt/kelvo' "$work/stage/opt/kelvo/$libdir_rel/pkgconfig/KelvoBaseLib.pc" \
  || fail "staged pkg-config file does not name /opt/kelvo"
echo "consumer: installed tree serves find_package and pkg-config"

# Embedded: tests/embed builds the library as part of a C++11 program with no
# build type, through add_subdirectory and through FetchContent from an
# archive of the sources (a local file: no network). Only the library is
# built, with its version and SONAME; no test, tool or example comes along.
archive="$work/KelvoBaseLib-source.tar.gz"
tar -C "$KELVO_ROOT" --exclude=./build --exclude='./build-*' --exclude=./.git \
  -czf "$archive" .
check_embedded() {
  local how="$1" dir="$2" built
  ctest --test-dir "$dir" -N | grep -q 'Total Tests: 0' \
    || fail "$how: the library added tests to the program"
  # What the build made: every library and program outside CMake's own
  # folders and the fetched sources.
  built=$(find "$dir" \( -name CMakeFiles -o -name '*-subbuild' -o -name '*-src' \) -prune \
            -o -type f \( -name '*.so*' -o -name '*.a' -o -perm -u+x \) -print \
          | xargs -r -n1 basename | sort | tr '\n' ' ')
  [ "$built" = "consumer libKelvoBaseLib.so.1.1.0 " ] \
    || fail "$how: built '$built', expected the program and libKelvoBaseLib.so.1.1.0 only"
  readelf -d "$dir/consumer" | grep -q 'NEEDED.*\[libKelvoBaseLib\.so\.1\]' \
    || fail "$how: the program does not load the library by its SONAME"
  "$dir/consumer"
}
cmake -S "$KELVO_ROOT/tests/embed" -B "$work/add_subdirectory" -G Ninja \
  -DKELVO_EMBED=add_subdirectory -DKELVOBASELIB_SOURCE_DIR="$KELVO_ROOT" >/dev/null
cmake --build "$work/add_subdirectory" -j "$KELVO_JOBS" >/dev/null
check_embedded add_subdirectory "$work/add_subdirectory"
cmake -S "$KELVO_ROOT/tests/embed" -B "$work/FetchContent" -G Ninja \
  -DKELVO_EMBED=FetchContent -DKELVOBASELIB_ARCHIVE="$archive" \
  -DFETCHCONTENT_FULLY_DISCONNECTED=OFF >/dev/null
cmake --build "$work/FetchContent" -j "$KELVO_JOBS" >/dev/null
check_embedded FetchContent "$work/FetchContent"
echo "consumer: add_subdirectory and FetchContent build the library alone"
