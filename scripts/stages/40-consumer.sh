#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# The installed tree serves a program outside the project: install a build
# into a temporary prefix, check what landed there, then build and run
# tests/consumer once through find_package and once through pkg-config;
# the same for the static archive (BUILD_SHARED_LIBS=OFF), whose program
# must also see the load-time registration of the memory routines. Then the
# same program with the library built inside it (tests/embed), through
# add_subdirectory and through FetchContent of the release's source
# archive, installed by the program's own install rules and run from its
# install prefix.
set -eu
source "$(dirname "$0")/../lib.sh"
kelvo_install_native
kelvo_apt_install pkgconf binutils

version="$(kelvo_version)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

fail() { echo "consumer stage: $*" >&2; exit 1; }

# install_preset <preset> <prefix>: builds and installs the preset's build;
# prints the library folder.
install_preset() {
  local build
  build="$(kelvo_preset_dir "$1")"
  kelvo_preset_build "$1" >&2
  cmake --install "$build" --prefix "$2" >/dev/null
  echo "$2/$(sed -n 's/^CMAKE_INSTALL_LIBDIR:PATH=//p' "$build/CMakeCache.txt")"
}

# Every public header, and the package version file.
check_development_files() {
  local prefix="$1" libdir="$2" header
  for header in "$KELVO_ROOT"/include/KelvoBaseLib/*.h; do
    [ -f "$prefix/include/KelvoBaseLib/$(basename "$header")" ] \
      || fail "header $(basename "$header") not installed"
  done
  [ -f "$libdir/cmake/KelvoBaseLib/KelvoBaseLibConfigVersion.cmake" ] \
    || fail "no package version file"
}

# consumer_with_cmake <prefix> <build dir> <form>: tests/consumer through
# find_package, which must find the library in the form named.
consumer_with_cmake() {
  cmake -S "$KELVO_ROOT/tests/consumer" -B "$2" -G Ninja \
    -DCMAKE_PREFIX_PATH="$1" -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF >"$2.log" \
    || { cat "$2.log" >&2; fail "consumer configure failed"; }
  grep -q "KelvoBaseLib::KelvoBaseLib is a $3\$" "$2.log" \
    || fail "find_package gave no $3 from $1"
  cmake --build "$2" >/dev/null
}

# ---------------------------------------------------------------------------
# The shared library.
prefix="$work/prefix"
libdir="$(install_preset install-check "$prefix")"

# The library: versioned file, SONAME link, development link, SONAME inside.
real="$libdir/libKelvoBaseLib.so.$version"
[ -f "$real" ] && [ ! -L "$real" ] || fail "no libKelvoBaseLib.so.$version in $libdir"
[ -L "$libdir/libKelvoBaseLib.so.1" ] || fail "libKelvoBaseLib.so.1 is not a link"
[ -L "$libdir/libKelvoBaseLib.so" ] || fail "libKelvoBaseLib.so is not a link"
readelf -d "$real" | grep -q 'SONAME.*\[libKelvoBaseLib\.so\.1\]' \
  || fail "SONAME is not libKelvoBaseLib.so.1"
! readelf -d "$real" | grep -q -E 'R(UN)?PATH' \
  || fail "the installed library keeps a run path"
# Only the shared library: the test archive stays in the build tree.
archives=$(find "$prefix" -name '*.a')
[ -z "$archives" ] || fail "static archives installed: $archives"
check_development_files "$prefix" "$libdir"

# find_package: the consumer's CMakeLists.txt also checks the version file.
consumer_with_cmake "$prefix" "$work/with-cmake" SHARED_LIBRARY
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
DESTDIR="$work/stage" cmake --install "$(kelvo_preset_dir install-check)" --prefix /opt/kelvo >/dev/null
grep -qx 'prefix=/opt/kelvo' "$work/stage/opt/kelvo/${libdir#"$prefix/"}/pkgconfig/KelvoBaseLib.pc" \
  || fail "staged pkg-config file does not name /opt/kelvo"
echo "consumer: installed shared library serves find_package and pkg-config"

# ---------------------------------------------------------------------------
# The static archive: the archive alone, with the package files of its form.
prefix="$work/static"
libdir="$(install_preset install-check-static "$prefix")"
installed=$(find "$prefix" -name 'libKelvoBaseLib*' -printf '%f ')
[ "$installed" = "libKelvoBaseLib.a " ] \
  || fail "static install holds '$installed', expected libKelvoBaseLib.a only"
check_development_files "$prefix" "$libdir"

# A program that holds the library itself: nothing of it to load.
no_library_needed() {
  ! readelf -d "$1" | grep -q 'NEEDED.*libKelvoBaseLib' \
    || fail "$1 loads a KelvoBaseLib shared library"
}
consumer_with_cmake "$prefix" "$work/static-with-cmake" STATIC_LIBRARY
no_library_needed "$work/static-with-cmake/consumer"
"$work/static-with-cmake/consumer"

# pkg-config --static: the define of the archive's callers and the thread
# flag the library links with.
export PKG_CONFIG_PATH="$libdir/pkgconfig"
static_flags="$(pkg-config --static --cflags --libs KelvoBaseLib)"
echo "consumer: pkg-config --static --cflags --libs KelvoBaseLib: $static_flags"
grep -q -- '-DKELVOBASELIB_STATIC' <<<"$static_flags" || fail "no -DKELVOBASELIB_STATIC for the archive"
grep -q -- '-pthread' <<<"$static_flags" || fail "no thread flag for the archive"
# shellcheck disable=SC2086  # the flags are meant to split
"${CXX:-c++}" -std=c++11 -Wall -Wextra -Wpedantic -Werror \
  "$KELVO_ROOT/tests/consumer/main.cpp" -o "$work/static-pkg-config" $static_flags
no_library_needed "$work/static-pkg-config"
"$work/static-pkg-config"

# The load-time registration in a program linked with the installed archive:
# the memory load test (tests/memory/LoadTest.cpp, which reads the slots and
# best times through the internal headers of the tree) checks that it ran
# where SSE2 is there and installed the streaming copy only when it measured
# faster. It prints what it installed.
# shellcheck disable=SC2046,SC2086  # the flags are meant to split
"${CXX:-c++}" -std=c++17 -Wall -Wextra -Wpedantic -Werror -I"$KELVO_ROOT/src" \
  "$KELVO_ROOT/tests/memory/LoadTest.cpp" -o "$work/static-load-test" \
  $static_flags $(pkg-config --cflags --libs gtest_main)
no_library_needed "$work/static-load-test"
load_report="$("$work/static-load-test")" || { printf '%s\n' "$load_report" >&2; fail "load test failed"; }
registration="$(grep 'load-time registration installed' <<<"$load_report" || true)"
case "$(uname -m)" in
  x86_64|i?86) [ -n "$registration" ] || fail "no load-time registration in the static program" ;;
esac
echo "consumer: static program: ${registration:-no streaming copy on this processor}"
echo "consumer: installed static archive serves find_package and pkg-config --static"
unset PKG_CONFIG_PATH

# ---------------------------------------------------------------------------
# Embedded: tests/embed builds the library as part of a C++11 program with no
# build type, through add_subdirectory, and through FetchContent from the
# release's source archive (a local file: no network) pinned by its hash.
# Only the library is built, in the form the program asks for (static when
# it asks for nothing); no test, tool or example comes along. The program's
# install, moved away from the build tree (which is deleted), runs.
build="$(kelvo_preset_dir install-check)"
cmake --build "$build" --target package_source >/dev/null
archive="$build/KelvoBaseLib-$version.tar.gz"
[ -f "$archive" ] || fail "package_source made no $(basename "$archive")"
# One folder named after the version, and nothing of git or of a build.
top=$(tar -tzf "$archive" | cut -d/ -f1 | sort -u | tr '\n' ' ')
[ "$top" = "KelvoBaseLib-$version " ] || fail "archive's top folders: '$top'"
strays=$(tar -tzf "$archive" | grep -E "^KelvoBaseLib-$version/(\.git(/|\$)|build(-[^/]*)?/|obj-)" || true)
[ -z "$strays" ] || fail "$(printf 'archive holds:\n%s' "$strays" | head -5)"
sha256=$(sha256sum "$archive" | cut -d' ' -f1)
echo "consumer: release archive $(basename "$archive") ($(tar -tzf "$archive" | wc -l) entries, SHA256 $sha256)"

# check_embedded <how> <form> <build dir> <prefix>: what was built, then the
# installed program.
check_embedded() {
  local how="$1" form="$2" dir="$3" prefix="$4" built expected runpath libdir
  ctest --test-dir "$dir" -N | grep -q 'Total Tests: 0' \
    || fail "$how: the library added tests to the program"
  # What the build made: every library and program outside CMake's own
  # folders and the fetched sources.
  built=$(find "$dir" \( -name CMakeFiles -o -name '*-subbuild' -o -name '*-src' \) -prune \
            -o -type f \( -name '*.so*' -o -name '*.a' -o -perm -u+x \) -print \
          | xargs -r -n1 basename | sort | tr '\n' ' ')
  if [ "$form" = shared ]; then
    expected="consumer libKelvoBaseLib.so.$version "
  else
    expected="consumer libKelvoBaseLib.a "
  fi
  [ "$built" = "$expected" ] || fail "$how ($form): built '$built', expected '$expected'"
  "$dir/consumer" >/dev/null

  libdir=$(sed -n 's/^CMAKE_INSTALL_LIBDIR:PATH=//p' "$dir/CMakeCache.txt")
  cmake --install "$dir" --prefix "$prefix" >/dev/null
  rm -rf "$dir"
  mv "$prefix" "$prefix-moved"
  prefix="$prefix-moved"
  installed=$(cd "$prefix" && find . -type f -o -type l | sort | tr '\n' ' ')
  if [ "$form" = shared ]; then
    expected="./bin/consumer ./$libdir/libKelvoBaseLib.so.1 ./$libdir/libKelvoBaseLib.so.$version "
    readelf -d "$prefix/bin/consumer" | grep -q 'NEEDED.*\[libKelvoBaseLib\.so\.1\]' \
      || fail "$how ($form): the program does not load the library by its SONAME"
    runpath=$(readelf -d "$prefix/bin/consumer" | sed -n 's/.*R\(UN\)\{0,1\}PATH.*\[\(.*\)\]/\2/p')
    echo "consumer: $how ($form): installed $installed(run path $runpath)"
  else
    expected="./bin/consumer "
    no_library_needed "$prefix/bin/consumer"
    echo "consumer: $how ($form): installed $installed"
  fi
  [ "$installed" = "$expected" ] || fail "$how ($form): installed '$installed', expected '$expected'"
  env -u LD_LIBRARY_PATH "$prefix/bin/consumer"
}
embed() {
  local how="$1" form="$2" dir="$work/embed-$1-$2" args=()
  case "$how" in
    add_subdirectory) args+=(-DKELVOBASELIB_SOURCE_DIR="$KELVO_ROOT") ;;
    FetchContent) args+=(-DKELVOBASELIB_ARCHIVE="$archive" -DKELVOBASELIB_ARCHIVE_SHA256="$sha256"
                         -DFETCHCONTENT_FULLY_DISCONNECTED=OFF) ;;
  esac
  [ "$form" = shared ] && args+=(-DBUILD_SHARED_LIBS=ON)
  cmake -S "$KELVO_ROOT/tests/embed" -B "$dir" -G Ninja -DKELVO_EMBED="$how" "${args[@]}" >/dev/null
  cmake --build "$dir" -j "$KELVO_JOBS" >/dev/null
  check_embedded "$how" "$form" "$dir" "$work/installed-$how-$form"
}
embed add_subdirectory static
embed add_subdirectory shared
embed FetchContent static
embed FetchContent shared
echo "consumer: add_subdirectory and FetchContent build the library alone; the installed programs run"
