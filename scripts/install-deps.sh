#!/usr/bin/env bash
# Installs with apt-get whatever the build, the tests and the benchmarks need
# and the machine lacks. Needs root (or sudo) when something is missing.
# With OV_WINDOWS=1 also the mingw-w64 compilers of the Windows cross
# builds; with OV_WINE=1 Wine for both Windows architectures, which runs
# what they build (wine32 comes from the i386 architecture, which is added
# when missing).
set -euo pipefail

packages=(g++ cmake make binutils libgtest-dev libgmock-dev libbenchmark-dev
          mariadb-server mariadb-client libmariadb-dev openssl
          libpg-query-dev libprotobuf-c-dev)
if [ "${OV_WINDOWS:-0}" = 1 ]; then
  packages+=(g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix)
fi
if [ "${OV_WINE:-0}" = 1 ]; then
  packages+=(wine wine64 wine32:i386)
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
