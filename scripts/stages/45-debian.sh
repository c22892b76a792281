#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# The Debian packages: libkelvobaselib1, libkelvobaselib-dev and
# kelvobaselib-tools built from a copy of the tree by dpkg-buildpackage
# (debian/), checked by lintian (no error, no warning), installed on this
# machine, used by tests/consumer through find_package and through
# pkg-config with nothing of the source tree in sight, the kelvo tool run
# from its package, then purged, leaving no file behind.
set -eu
source "$(dirname "$0")/../lib.sh"
kelvo_install_native
kelvo_apt_install dpkg-dev debhelper lintian pkgconf binutils

fail() { echo "debian stage: $*" >&2; exit 1; }
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
packages=(libkelvobaselib1 libkelvobaselib-dev kelvobaselib-tools)

version="$(kelvo_version)"
major=${version%%.*}
# One version everywhere: the project's (project() in CMakeLists.txt) is
# the source package's in debian/changelog, the packages', the SONAME's
# major and the library package's name.
[ "$(dpkg-parsechangelog -l "$KELVO_ROOT/debian/changelog" -S Version)" = "$version" ] \
  || fail "debian/changelog's version is not the project's $version"
grep -q "^Package: libkelvobaselib$major\$" "$KELVO_ROOT/debian/control" \
  || fail "debian/control has no package libkelvobaselib$major"
for package in "${packages[@]}"; do
  ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q installed \
    || fail "$package is installed already; purge it first"
done

# dpkg-buildpackage writes beside the tree it builds: a copy under build/.
work="$KELVO_ROOT/build/debian"
rm -rf "$work"
mkdir -p "$work/kelvobaselib-$version"
tar -C "$KELVO_ROOT" --exclude=./build --exclude=./.git -cf - . \
  | tar -C "$work/kelvobaselib-$version" -xf -
kelvo_log "dpkg-buildpackage (log: build/debian/build.log)"
if ! (cd "$work/kelvobaselib-$version" \
      && DEB_BUILD_OPTIONS="nocheck parallel=$KELVO_JOBS" dpkg-buildpackage -us -uc -b) \
     >"$work/build.log" 2>&1; then
  tail -n 60 "$work/build.log" >&2
  fail "dpkg-buildpackage failed"
fi
# New symbols are not an error of the build; show them.
awk '/^dpkg-gensymbols: warning/ { shown = 1 } shown && !/^(dpkg-gensymbols|---|\+\+\+|@@|[-+ ] [^ ]|[-+]#)/ { shown = 0 }
     shown' "$work/build.log"

changes="$work/kelvobaselib_${version}_$(dpkg --print-architecture).changes"
# Informational tags are shown but do not fail.
lintian_status=0
lintian_report="$(lintian --fail-on error,warning --display-info "$changes" 2>&1)" \
  || lintian_status=$?
grep -v '^running with root privileges' <<<"$lintian_report" || true
[ "$lintian_status" -eq 0 ] || fail "lintian reports errors or warnings"
echo "lintian: no error, no warning on $(basename "$changes")"

debs=()
for package in "${packages[@]}"; do
  debs+=("$work/${package}_${version}_$(dpkg --print-architecture).deb")
done

# Every path the packages hold, and those of them that exist before the
# install (shared directories such as /usr/include): after the purge, no
# other may be left.
listed="$work/package-paths"
for deb in "${debs[@]}"; do
  dpkg-deb --fsys-tarfile "$deb" | tar -t | sed -e 's|^\.||' -e 's|/$||' | grep .
done | LC_ALL=C sort -u >"$listed"
existing="$work/existing-paths"
while read -r path; do
  if [ -e "$path" ] || [ -L "$path" ]; then echo "$path"; fi
done <"$listed" >"$existing"

# Installed from here on: purged whatever happens.
purge() {
  $sudo apt-get purge -y -qq -o DPkg::Lock::Timeout=300 "${packages[@]}" >/dev/null 2>&1 || true
}
trap purge EXIT
$sudo apt-get install -y -qq -o DPkg::Lock::Timeout=300 "${debs[@]}" >"$work/apt.log" 2>&1 \
  || { cat "$work/apt.log" >&2; fail "apt-get install failed"; }
# What dpkg recorded is what the packages hold.
for package in "${packages[@]}"; do dpkg -L "$package"; done | grep -v -x '/\.' | LC_ALL=C sort -u \
  | cmp -s - "$listed" || fail "dpkg's file lists differ from the packages' contents"

libdir="/usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)"
readelf -d "$libdir/libKelvoBaseLib.so.$major" | grep -q "SONAME.*\[libKelvoBaseLib\.so\.$major\]" \
  || fail "the installed library's SONAME is not libKelvoBaseLib.so.$major"
[ "$(pkg-config --modversion KelvoBaseLib)" = "$version" ] \
  || fail "pkg-config's version is not $version"

# The consumer from a copy outside the tree, so that nothing of the source
# tree is on any path.
consumer="$(mktemp -d)"
trap 'purge; rm -rf "$consumer"' EXIT
cp "$KELVO_ROOT/tests/consumer/CMakeLists.txt" "$KELVO_ROOT/tests/consumer/main.cpp" "$consumer/"
cmake -S "$consumer" -B "$consumer/with-cmake" -G Ninja -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF \
  >"$consumer/cmake.log" || { cat "$consumer/cmake.log" >&2; fail "consumer configure failed"; }
grep -q "KelvoBaseLib $version from $libdir/cmake/KelvoBaseLib" "$consumer/cmake.log" \
  || fail "find_package did not find the packaged $version in $libdir"
cmake --build "$consumer/with-cmake" >/dev/null
"$consumer/with-cmake/consumer"
# The consumer binds the library's symbols with their version.
readelf --dyn-syms -W "$consumer/with-cmake/consumer" | grep -q "@KELVOBASELIB_$major\.0" \
  || fail "the consumer binds no symbol of version KELVOBASELIB_$major.0"
# shellcheck disable=SC2046  # the flags are meant to split
"${CXX:-c++}" -std=c++11 -Wall -Wextra -Wpedantic -Werror "$consumer/main.cpp" \
  -o "$consumer/consumer-pkg-config" $(pkg-config --cflags --libs KelvoBaseLib)
"$consumer/consumer-pkg-config"

# The tool: on the path, its version the project's, its manual page there.
[ "$(command -v kelvo)" = /usr/bin/kelvo ] || fail "kelvo is not /usr/bin/kelvo"
[ "$(kelvo --version)" = "kelvo (KelvoBaseLib) $version" ] \
  || fail "kelvo --version prints '$(kelvo --version)', not the version $version"
kelvo decode 0xE8010012 | grep -q 'INVALID_ARGUMENT' || fail "the packaged kelvo does not decode"
dpkg -L kelvobaselib-tools | grep -q -x '/usr/share/man/man1/kelvo.1.gz' \
  || fail "kelvobaselib-tools has no manual page kelvo.1"
echo "debian: $(kelvo --version) from kelvobaselib-tools"

# Purged: nothing the packages installed is left, not even a directory of
# their own (one that did not exist before, like /usr/include/KelvoBaseLib).
purge
trap 'rm -rf "$consumer"' EXIT
for package in "${packages[@]}"; do
  ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q installed \
    || fail "$package still installed after purge"
done
left=""
while read -r path; do
  if { [ -e "$path" ] || [ -L "$path" ]; } && ! grep -q -x -F "$path" "$existing"; then
    left+="$path"$'\n'
  fi
done <"$listed"
[ -z "$left" ] || fail "$(printf 'left behind after purge:\n%s' "$left")"
echo "debian: packages built, clean under lintian, serve find_package, pkg-config and the tool, purge cleanly"
