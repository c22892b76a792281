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
