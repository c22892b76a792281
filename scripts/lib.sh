# SPDX-License-Identifier: Apache-2.0
# Shared helpers for the project's scripts. Source it; do not run it.

KELVO_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
KELVO_JOBS="${KELVO_JOBS:-$(nproc 2>/dev/null || echo 2)}"

kelvo_log() { printf '==> %s\n' "$*" >&2; }

# MiB free on the file system of <path> (default: the checkout, which holds
# build/), as df reports it for unprivileged writers; empty when df cannot
# tell.
kelvo_free_mib() {
  df -Pm "${1:-$KELVO_ROOT}" 2>/dev/null | awk 'NR == 2 { print $4 }'
}

# The project's version, MAJOR.MINOR.PATCH, as project() in CMakeLists.txt
# states it: the one place it is written. Everything else (library file
# name, package versions, symbol versions) is derived from it.
kelvo_version() {
  local version
  version="$(sed -n 's/^project(KelvoBaseLib VERSION \([0-9][0-9.]*\).*/\1/p' \
               "$KELVO_ROOT/CMakeLists.txt")"
  [ -n "$version" ] || { echo "no project version in CMakeLists.txt" >&2; return 1; }
  echo "$version"
}

# Installs the Debian packages named that are not installed yet. The package
# lists are refreshed once per run, only when something is missing.
kelvo_apt_install() {
  local missing=()
  local pkg
  for pkg in "$@"; do
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" \
      || missing+=("$pkg")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  kelvo_log "installing: ${missing[*]}"
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  if [ -z "${KELVO_APT_UPDATED:-}" ]; then
    $sudo apt-get update -qq || return 1
    export KELVO_APT_UPDATED=1
  fi
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends \
    "${missing[@]}" >/dev/null || return 1
}

# Adds the i386 architecture to dpkg once, for the 32-bit targets.
kelvo_enable_i386() {
  dpkg --print-foreign-architectures | grep -qx i386 && return 0
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo dpkg --add-architecture i386 || return 1
  unset KELVO_APT_UPDATED
}

# The packages of a build of the library and its tool: compiler, CMake,
# Ninja.
kelvo_install_build() {
  kelvo_apt_install g++ cmake ninja-build
}

# The packages of the native build: those, GoogleTest and Benchmark.
kelvo_install_native() {
  kelvo_install_build && kelvo_apt_install libgtest-dev libgmock-dev libbenchmark-dev
}

# The configurations of the stages are the presets of CMakePresets.json;
# preset <name> builds in build/<name>. cmake and ctest read the presets
# from the source folder, hence the cd.

# kelvo_preset_dir <preset>: the build folder of a configure preset.
kelvo_preset_dir() {
  echo "$KELVO_ROOT/build/$1"
}

# kelvo_preset_configure <preset> [cmake args...]
kelvo_preset_configure() {
  local preset="$1"; shift
  (cd "$KELVO_ROOT" && cmake --preset "$preset" "$@" >/dev/null)
}

# kelvo_preset_build <preset> [cmake args...]
# Configures with the preset (and the arguments, which override it) and
# builds its targets.
kelvo_preset_build() {
  local preset="$1"; shift
  kelvo_preset_configure "$preset" "$@" \
    && (cd "$KELVO_ROOT" && cmake --build --preset "$preset" -j "$KELVO_JOBS")
}

# kelvo_preset_build_target <preset> <target> [cmake args...]
# Configures like kelvo_preset_build and builds one target only.
kelvo_preset_build_target() {
  local preset="$1" target="$2"; shift 2
  kelvo_preset_configure "$preset" "$@" \
    && (cd "$KELVO_ROOT" && cmake --build --preset "$preset" -j "$KELVO_JOBS" --target "$target")
}

# kelvo_preset_ctest <preset> [ctest args...]: the test preset of that name.
kelvo_preset_ctest() {
  local preset="$1"; shift
  (cd "$KELVO_ROOT" && ctest --preset "$preset" -j "$KELVO_JOBS" "$@")
}

# The packages of the Linux i386 build: the multilib compiler and the i386
# build of GoogleTest.
kelvo_install_linux_i386() {
  kelvo_enable_i386 \
    && kelvo_apt_install g++ g++-multilib cmake ninja-build binutils \
         libgtest-dev:i386 libgmock-dev:i386
}

# The packages of the Windows i686 build: the mingw-w64 compiler (its
# posix-threads variant), GoogleTest's source, and Wine with its 32-bit part
# to run the tests.
kelvo_install_windows_i686() {
  kelvo_enable_i386 \
    && kelvo_apt_install cmake ninja-build binutils g++-mingw-w64-i686-posix \
         googletest wine wine32:i386
}

# The packages of the Windows x86-64 build: mingw-w64's 64-bit compiler (its
# posix-threads variant), GoogleTest's source, and 64-bit Wine.
kelvo_install_windows_x86_64() {
  kelvo_apt_install cmake ninja-build binutils g++-mingw-w64-x86-64-posix \
    googletest wine wine64
}

# The packages of the Linux ARM64 build: clang over Debian's aarch64 cross
# libraries and linker, GoogleTest's source, and qemu-user to run the tests.
kelvo_install_linux_arm64() {
  kelvo_apt_install cmake ninja-build clang binutils-aarch64-linux-gnu \
    libstdc++-12-dev-arm64-cross libc6-dev-arm64-cross libgcc-12-dev-arm64-cross \
    googletest qemu-user
}

# kelvo_require_format <file> <objdump file format> [<objdump>]
# Fails unless the file is of the format named (elf32-i386, pei-i386, ...).
# The host's objdump reads x86 formats; other targets name their binutils'.
kelvo_require_format() {
  local format
  format="$("${3:-objdump}" -f "$1" 2>/dev/null | sed -n 's/.*file format //p')"
  [ "$format" = "$2" ] && return 0
  echo "$1: file format '${format:-unknown}', expected $2" >&2
  return 1
}

# ---------------------------------------------------------------------------
# The binary interface: ABI baseline, Debian packages, licence lines.

# The architectures whose ABI is kept in abi/KelvoBaseLib-<arch>.abi.
KELVO_ABI_ARCHES="x86_64 i386"

# The packages of the ABI check: libabigail's tools, and both compilers.
kelvo_install_abi() {
  kelvo_install_native && kelvo_install_linux_i386 && kelvo_apt_install abigail-tools
}

# kelvo_abi_dump <arch> <out-file> [abidw options...]
# Builds the shared library for the architecture (x86_64 or i386) with debug
# information through the preset abi-<arch> (in build/abi-<arch>) and writes
# its ABI, as abidw reads it, to the file: the exported symbols and the
# types they reach, counting as public only the types declared under
# include/KelvoBaseLib. Paths in the debug information are relative to the
# tree (the preset's flags), so that the dump does not depend on where the
# tree lies.
kelvo_abi_dump() {
  local arch="$1" out="$2" dir
  shift 2
  case "$arch" in
    x86_64|i386) ;;
    *) echo "kelvo_abi_dump: unknown architecture $arch" >&2; return 1 ;;
  esac
  dir="$(kelvo_preset_dir "abi-$arch")"
  kelvo_preset_build "abi-$arch" >/dev/null || return 1
  (cd "$KELVO_ROOT" && abidw --headers-dir include/KelvoBaseLib --drop-private-types \
     --exported-interfaces-only --no-corpus-path --no-comp-dir-path --type-id-style hash \
     "$@" --out-file "$out" "$dir/lib/libKelvoBaseLib.so")
}

# kelvo_abi_compare <baseline> <current>
# Prints abidiff's report of the current ABI against the baseline and fails
# when the change can break a program built against the baseline: a symbol
# removed, or a change to an existing function, variable or type they reach
# (size, layout, virtual table, signature), or another SONAME. Additions
# alone pass; the report lists them.
kelvo_abi_compare() {
  local report status=0
  report="$(abidiff "$1" "$2" 2>&1)" || status=$?
  [ -z "$report" ] || printf '%s\n' "$report"
  # abidiff's status is a bit set: 1 error, 2 usage, 4 change, 8 change
  # known to be incompatible. A change that is not known to be incompatible
  # (a type's layout behind a pointer, say) can still be, so every change
  # other than an addition fails too.
  if (( status & 11 )); then return 1; fi
  if grep -E -q '(^|[^0-9])[1-9][0-9]* (Removed|Changed)|SONAME changed|architecture changed' \
       <<<"$report"; then
    return 1
  fi
  return 0
}

# The demangled exported symbols of an ELF library as name@version, the way
# dpkg-gensymbols writes C++ symbols, one a line, sorted.
kelvo_elf_symbols() {
  nm -D --defined-only "$1" | awk 'NF == 3 && $2 != "A" { print $3 }' \
    | awk -F '@@' '{ print $1; print "@" $2 }' | c++filt \
    | awk 'NR % 2 == 1 { name = $0; next } { print name $0 }' | LC_ALL=C sort -u
}

# kelvo_debian_symbols <version> <64-bit library> <32-bit library>
# Writes a symbols file for libkelvobaselib1 (deb-symbols(5)) that lists the
# symbols of both libraries: by demangled name, so that one file serves
# every architecture, and tagged arch-bits where the two differ (size_t in
# a signature, say). A symbol already listed in debian/libkelvobaselib1.symbols
# keeps its version; a new one gets the version given, with a tilde: 1.1.0~
# sorts below 1.1.0, so that the package of that very version already fails
# on a symbol that is gone (dpkg-gensymbols counts a symbol as lost only in
# a package newer than the symbol's version). Each symbol is listed with its
# version node (name@KELVOBASELIB_1.0, name@KELVOBASELIB_1.2, ...), so one
# that moves to another node counts as gone; each node of
# src/KelvoBaseLib.map is listed as a symbol of its own, from the version
# that brought it.
kelvo_debian_symbols() {
  local version="${1%\~}~" lib64="$2" lib32="$3"
  local existing="$KELVO_ROOT/debian/libkelvobaselib1.symbols"
  printf '%s\n' "libKelvoBaseLib.so.1 libkelvobaselib1 #MINVER#" \
    "* Build-Depends-Package: libkelvobaselib-dev"
  # The version definitions themselves (KELVOBASELIB_1.0@KELVOBASELIB_1.0,
  # KELVOBASELIB_1.2@KELVOBASELIB_1.2, ...).
  nm -D --defined-only "$lib64" | awk 'NF == 3 && $2 == "A" { print $3 "@" $3 }' \
    | while read -r node; do
        printf ' %s %s\n' "$node" \
          "$(awk -v n="$node" '$1 == n { print $2 }' "$existing" 2>/dev/null | grep . || echo "$version")"
      done
  LC_ALL=C join -a 1 -a 2 -e - -o 0,1.2,2.2 -t $'\t' \
      <(kelvo_elf_symbols "$lib64" | awk '{ print $0 "\t64" }') \
      <(kelvo_elf_symbols "$lib32" | awk '{ print $0 "\t32" }') \
    | awk -F '\t' -v version="$version" -v existing="$existing" '
        BEGIN {
          # Versions of the symbols listed: ` (tags)"name" version`.
          while ((getline line < existing) > 0) {
            if (match(line, /"[^"]*"/)) {
              name = substr(line, RSTART + 1, RLENGTH - 2)
              rest = substr(line, RSTART + RLENGTH)
              sub(/^ +/, "", rest); sub(/ .*/, "", rest)
              known[name] = rest
            }
          }
        }
        {
          tags = "c++"
          if ($2 == "-") tags = "arch-bits=32|c++"
          else if ($3 == "-") tags = "arch-bits=64|c++"
          v = ($1 in known) ? known[$1] : version
          printf " (%s)\"%s\" %s\n", tags, $1, v
        }'
}
