#!/usr/bin/env bash
# Cross-builds the Windows DLLs with mingw-w64: ov220maria64.dll (x64) and
# ov220maria.dll (x86), checks that each exports exactly the host's names
# and imports only system DLLs, and runs the DLL life-cycle check under Wine
# (a private Wine prefix per run, ended with its wineserver). A machine that
# cannot run 32-bit programs runs the x86 check not at all and says so.
#
# usage: scripts/build-windows.sh [BUILD_DIR]   (default: build-windows)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-windows}
jobs=$(nproc)
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)

OV_WINDOWS=1 OV_WINE=1 "$root/scripts/install-deps.sh"

# Runs a Windows program of ARCH under Wine in a fresh prefix.
run_wine() {
  local arch=$1; shift
  local loader=/usr/lib/wine/wine64 server=/usr/lib/wine/wineserver64
  if [ "$arch" = i686 ]; then loader=/usr/lib/wine/wine; server=/usr/lib/wine/wineserver32; fi
  local prefix status=0
  prefix=$(mktemp -d)
  WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" "$loader" "$@" || status=$?
  WINEPREFIX=$prefix "$server" -k 2>/dev/null || true
  rm -rf "$prefix"
  return $status
}

# The message packer runs on the build machine.
cmake -S "$root" -B "$build/native" -DCMAKE_BUILD_TYPE=Release -DOV_BUILD_TESTS=OFF -DOV_BUILD_BENCH=OFF \
  "${launcher[@]}" >/dev/null
cmake --build "$build/native" -j"$jobs" --target ovmessagepacker

for arch in x86_64 i686; do
  out=$build/$arch
  # -O1: build time counts more here than the speed of the code.
  cmake -S "$root" -B "$out" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-$arch.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE=-O1 -DCMAKE_C_FLAGS_RELEASE=-O1 \
    -DOV_MESSAGE_PACKER="$build/native/tools/ovmessagepacker" -DOV_BUILD_TESTS=ON -DOV_BUILD_BENCH=OFF \
    "${launcher[@]}" >/dev/null
  cmake --build "$out" -j"$jobs"
  dll=$(ls "$out"/src/ov220maria*.dll)
  "$root/scripts/check-windows-dll.sh" "$arch" "$dll"
  if [ "$arch" = i686 ] && ! /usr/lib/wine/wine --version >/dev/null 2>&1; then
    echo "NOT RUN: the x86 checks under Wine (this machine cannot run 32-bit programs)"
    continue
  fi
  cp "$dll" "$out/tests/windows/"
  run_wine "$arch" "$out/tests/windows/DllLifeCycleCheck.exe" "$(basename "$dll")"
done
