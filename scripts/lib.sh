# Shared helpers for the project's scripts. Source it; do not run it.

KELVO_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
KELVO_JOBS="${KELVO_JOBS:-$(nproc 2>/dev/null || echo 2)}"

kelvo_log() { printf '==> %s\n' "$*" >&2; }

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

# The packages of the native build: compiler, CMake, GoogleTest, Benchmark.
kelvo_install_native() {
  kelvo_apt_install g++ cmake ninja-build libgtest-dev libgmock-dev libbenchmark-dev
}

# kelvo_configure_build <build-dir> [cmake args...]
kelvo_configure_build() {
  local dir="$1"; shift
  cmake -S "$KELVO_ROOT" -B "$dir" -G Ninja -DKELVOBASELIB_WERROR=ON "$@" >/dev/null \
    && cmake --build "$dir" -j "$KELVO_JOBS"
}

# kelvo_ctest <build-dir> [ctest args...]
kelvo_ctest() {
  local dir="$1"; shift
  ctest --test-dir "$dir" --output-on-failure -j "$KELVO_JOBS" "$@"
}

# The CMake argument that selects one of the project's toolchain files
# (cmake/toolchains/<name>.cmake).
kelvo_toolchain_arg() {
  echo "-DCMAKE_TOOLCHAIN_FILE=$KELVO_ROOT/cmake/toolchains/$1.cmake"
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

# kelvo_build_target <build-dir> <target> [cmake args...]
# Configures like kelvo_configure_build and builds one target only.
kelvo_build_target() {
  local dir="$1" target="$2"; shift 2
  cmake -S "$KELVO_ROOT" -B "$dir" -G Ninja -DKELVOBASELIB_WERROR=ON "$@" >/dev/null \
    && cmake --build "$dir" -j "$KELVO_JOBS" --target "$target"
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

# kelvo_configure_sanitized <build-dir> <sanitizers> <extra compile flags> [cmake args...]
# Builds the library and its tests with the sanitizers named (as for
# -fsanitize=), compiling with the extra flags too and linking every program
# and the shared library with the same sanitizers.
kelvo_configure_sanitized() {
  local dir="$1" sanitizers="$2" extra="$3"; shift 3
  kelvo_configure_build "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DKELVOBASELIB_BUILD_EXAMPLES=OFF \
    -DCMAKE_CXX_FLAGS="-fsanitize=$sanitizers -fno-omit-frame-pointer $extra" \
    -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=$sanitizers" \
    -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=$sanitizers" "$@"
}
