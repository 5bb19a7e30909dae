#!/usr/bin/env bash
# Installs with apt-get whatever the build, the tests and the benchmarks need
# (valgrind: the instruction counts of scripts/profile-browse-bench.sh) and
# the machine lacks. Needs root (or sudo) when something is missing.
# With OV_WINDOWS=1 also the mingw-w64 compilers of the Windows cross
# builds and the GoogleTest sources they compile; with OV_WINE=1 Wine, which
# runs what they build: wine64 and 32-bit Wine (wine32 and its preloader,
# from the i386 architecture, added when missing). A machine whose kernel
# refuses 32-bit programs also gets qemu-user: 32-bit Wine runs there under
# qemu-i386 (scripts/build-windows.sh). Installing wine32 there prints an
# "Exec format error" from a 32-bit post-install step; it is harmless.
# With PACKAGE arguments it installs those instead, when missing (what a
# benchmark's script needs beyond the build's).
#
# usage: scripts/install-deps.sh [PACKAGE...]
set -euo pipefail

packages=(g++ cmake make binutils libgtest-dev libgmock-dev libbenchmark-dev
          mariadb-server mariadb-client libmariadb-dev openssl
          libpg-query-dev libprotobuf-c-dev valgrind)
[ $# -eq 0 ] || packages=("$@")
if [ "${OV_WINDOWS:-0}" = 1 ]; then
  packages+=(g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix googletest)
fi
if [ "${OV_WINE:-0}" = 1 ]; then
  packages+=(wine64 wine32:i386 wine32-preloader:i386)
  if ! "$(dirname "$0")/runs-32-bit.sh"; then
    packages+=(qemu-user)
  fi
fi
missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' || missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=()
[ "$(id -u)" = 0 ] || sudo=(sudo)
echo "installing: ${missing[*]}"
if [[ " ${missing[*]} " == *":i386 "* ]] && ! dpkg --print-foreign-architectures | grep -qx i386; then
  "${sudo[@]}" dpkg --add-architecture i386
fi
"${sudo[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
