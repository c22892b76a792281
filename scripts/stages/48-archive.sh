#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# The release's source archive is reproducible: package_source in two clean
# clones of the commit, checked out at different times under different
# umasks, makes the same archive, byte for byte (one SHA-256), and the
# archive holds the commit's files with its time, owner 0 and plain modes.
# The clones are of HEAD: uncommitted changes play no part.
set -eu
source "$(dirname "$0")/../lib.sh"
kelvo_install_build
kelvo_apt_install git tar gzip
cd "$KELVO_ROOT"

fail() { echo "archive stage: $*" >&2; exit 1; }
version="$(kelvo_version)"
commit="$(git rev-parse HEAD)"
commit_time="$(git log -1 --format=%ct "$commit")"
work="$(mktemp -d "${TMPDIR:-/tmp}/kelvo-archive.XXXXXX")"
trap 'rm -rf "$work"' EXIT

# make_archive <name> <umask>: clones the commit into $work/<name> and
# prints the path of the archive its package_source made.
make_archive() {
  local clone="$work/$1"
  (umask "$2"
   git clone --quiet --no-checkout "$KELVO_ROOT" "$clone"
   git -C "$clone" checkout --quiet --detach "$commit"
   cd "$clone" && cmake --preset install-check >/dev/null \
     && cmake --build build/install-check --target package_source >/dev/null) \
    || fail "package_source failed in the clone $1"
  echo "$clone/build/install-check/KelvoBaseLib-$version.tar.gz"
}
first="$(make_archive first 022)"
sleep 1  # another second for the second clone's file times
second="$(make_archive second 077)"

hash1="$(sha256sum "$first" | cut -d' ' -f1)"
hash2="$(sha256sum "$second" | cut -d' ' -f1)"
echo "archive: first clone  SHA256 $hash1"
echo "archive: second clone SHA256 $hash2"
[ "$hash1" = "$hash2" ] || {
  diff <(tar -tvvzf "$first" --full-time --numeric-owner) \
       <(tar -tvvzf "$second" --full-time --numeric-owner) | head -20 >&2
  fail "two clones of $commit made different archives"
}

# What it holds: the commit's files and their folders, under one folder.
prefix="KelvoBaseLib-$version"
diff <(git ls-tree -r --name-only "$commit" | sed "s|^|$prefix/|" | LC_ALL=C sort) \
     <(tar -tzf "$first" | grep -v '/$' | LC_ALL=C sort) >&2 \
  || fail "the archive's files are not the commit's"
# Every entry: owner 0/0, the commit's time, mode 644 or 755.
bad="$(TZ=UTC tar -tvzf "$first" --full-time --numeric-owner | awk -v time="$(TZ=UTC date -d "@$commit_time" '+%Y-%m-%d %H:%M:%S')" '
  $2 != "0/0" || $4 " " $5 != time || $1 !~ /^(-rw-r--r--|-rwxr-xr-x|drwxr-xr-x)$/' | head -5)"
[ -z "$bad" ] || fail "$(printf 'entries not as made from the commit:\n%s' "$bad")"
echo "archive: $(basename "$first") of $commit, $(tar -tzf "$first" | wc -l) entries, reproduced"
