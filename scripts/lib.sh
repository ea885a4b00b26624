# Shared by the scripts beside it, which source it. It moves to the top of the project.

set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

# need PACKAGE... installs those of these Debian packages that are missing.
need() {
  local package missing=() sudo=()
  for package in "$@"; do
    if [[ $(dpkg-query -W -f '${db:Status-Status}' "$package" 2>/dev/null) != installed ]]; then
      missing+=("$package")
    fi
  done
  ((${#missing[@]})) || return 0

  ((EUID == 0)) || sudo=(sudo)
  echo "== installing ${missing[*]}" >&2
  "${sudo[@]}" apt-get update -qq >&2
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive \
    apt-get install -y -qq --no-install-recommends "${missing[@]}" >&2
}

# build PRESET [TARGET...] installs what the preset needs and builds it in build/PRESET.
# It writes to the standard error stream only.
build() {
  local preset=$1 packages=(g++ cmake ninja-build googletest)
  shift
  case $preset in
    release) packages+=(libbenchmark-dev) ;;
    i386) packages+=(g++-multilib qemu-user) ;;
    fuzz) packages+=(clang libclang-rt-14-dev llvm-14) ;;
  esac
  need "${packages[@]}"
  cmake --preset "$preset" --log-level=WARNING >/dev/null
  cmake --build --preset "$preset" ${1:+--target "$@"} >&2
}
