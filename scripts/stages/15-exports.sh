#!/usr/bin/env bash
# The shared library exports names of the namespace KelvoBaseLib only.
set -eu
source "$(dirname "$0")/../lib.sh"
lib="$KELVO_ROOT/build/native/lib/libKelvoBaseLib.so"
[ -f "$lib" ] || { echo "missing $lib: run the native stage first" >&2; exit 1; }
outside=$(nm -D --defined-only -C "$lib" | awk '{ $1=""; $2=""; sub(/^  /, ""); print }' \
  | grep -v -E '^(typeinfo name for |typeinfo for |vtable for )?KelvoBaseLib::' || true)
if [ -n "$outside" ]; then
  echo "exported names outside the namespace KelvoBaseLib:" >&2
  echo "$outside" >&2
  exit 1
fi
echo "exports: $(nm -D --defined-only "$lib" | wc -l) symbols, all in KelvoBaseLib"
