#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# API documentation: Doxygen over the public headers, with no warning (an
# undocumented public entity is one), and no page linking to or showing a
# file that is not in the documentation (docs/CheckLinks.cmake).
set -eu
source "$(dirname "$0")/../lib.sh"
kelvo_install_native
kelvo_apt_install doxygen

build="$(kelvo_preset_dir docs-check)"
kelvo_preset_configure docs-check
# WARN_AS_ERROR makes Doxygen fail on a warning; the log check also catches
# one that a Doxygen version reports without failing.
log="$build/docs/doxygen.log"
mkdir -p "$build/docs"
if ! (cd "$KELVO_ROOT" && cmake --build --preset docs-check) >"$log" 2>&1; then
  cat "$log" >&2
  echo "docs: the docs target failed (Doxygen, or the check of its links)" >&2
  exit 1
fi
if grep -i -E 'warning|error' "$log" >&2; then
  echo "docs: Doxygen reported the above" >&2
  exit 1
fi
[ -f "$build/docs/html/index.html" ] || { echo "docs: no html/index.html" >&2; exit 1; }
grep -q 'every link and image found' "$log" \
  || { cat "$log" >&2; echo "docs: the links were not checked" >&2; exit 1; }
echo "docs: $(ls "$build/docs/html"/*.html | wc -l) pages in $build/docs/html, no warnings, every link and image found"
