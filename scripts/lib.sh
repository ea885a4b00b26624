# Shared by the scripts beside it, which source it. It moves to the top of the project.

set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

# need PACKAGE... installs those of these Debian packages that are missing. It says so in one
# line; what the installer says goes to build/install.log, and is shown only if it fails.
need() {
  local package missing=() sudo=() log=build/install.log start
  for package in "$@"; do
    if [[ $(dpkg-query -W -f '${db:Status-Status}' "$package" 2>/dev/null) != installed ]]; then
      missing+=("$package")
    fi
  done
  ((${#missing[@]})) || return 0

  ((EUID == 0)) || sudo=(sudo)
  echo "== installing ${missing[*]}" >&2
  mkdir -p "$(dirname "$log")"
  start=$(($(stat -c %s "$log" 2>/dev/null || echo 0) + 1))
  if {
    echo "== $(date -u +%FT%TZ) installing ${missing[*]}"
    "${sudo[@]}" apt-get update &&
      "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive \
        apt-get install -y --no-install-recommends "${missing[@]}"
  } </dev/null >>"$log" 2>&1; then
    return 0
  fi
  if [[ -f $log && -r $log ]]; then
    tail -c "+$start" "$log" >&2
  fi
  echo "== installing ${missing[*]} failed; the whole log is $log" >&2
  return 1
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
