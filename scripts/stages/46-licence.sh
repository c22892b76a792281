#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# The licence: LICENSE is the Apache License 2.0, debian/copyright says so
# for every file, and every source file carries its SPDX identifier
# (scripts/spdx.sh --fix adds a missing one).
set -eu
source "$(dirname "$0")/../lib.sh"
kelvo_apt_install base-files git
cd "$KELVO_ROOT"

fail() { echo "licence stage: $*" >&2; exit 1; }
# Debian keeps the licence's text; LICENSE is that text.
cmp -s LICENSE /usr/share/common-licenses/Apache-2.0 \
  || fail "LICENSE differs from the Apache License 2.0 (/usr/share/common-licenses/Apache-2.0)"
grep -q -x 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' \
  debian/copyright || fail "debian/copyright is not in the machine-readable format"
licences="$(sed -n 's/^License: *//p' debian/copyright | sort -u)"
[ "$licences" = "Apache-2.0" ] || fail "debian/copyright names other licences: $licences"
grep -q -x 'Files: \*' debian/copyright || fail "debian/copyright does not cover every file"
echo "licence: LICENSE and debian/copyright are the Apache License 2.0"
bash scripts/spdx.sh --check
