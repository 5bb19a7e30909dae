#!/usr/bin/env bash
# Cross-builds the Windows DLLs with mingw-w64 (Release, no sanitizers):
# ov220maria64.dll (x64) and ov220maria.dll (x86). Checks that each exports
# exactly the host's names and imports only system DLLs, and runs the
# Windows test programs under Wine, each architecture in a private Wine
# prefix that is removed afterwards, its wineserver ended. A machine that
# cannot run 32-bit programs builds and checks the x86 DLL but cannot run
# it: it says so, and why.
#
# usage: scripts/build-windows.sh [BUILD_DIR]   (default: build-windows)
# OV_JOBS: parallel compile jobs (default: the number of processors).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-windows}
jobs=${OV_JOBS:-$(nproc)}
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)

OV_WINDOWS=1 OV_WINE=1 "$root/scripts/install-deps.sh"

# The Windows test program of one architecture, run under Wine beside the
# DLL, with the other architecture's DLL as a library it must refuse.
run_under_wine() {
  local arch=$1 other=$2
  local loader=/usr/lib/wine/wine64 server=/usr/lib/wine/wineserver64
  if [ "$arch" = i686 ]; then loader=/usr/lib/wine/wine server=/usr/lib/wine/wineserver32; fi
  local tests=$build/$arch/tests/windows prefix status=0
  cp "$build/$arch"/src/ov220maria*.dll "$tests/"
  cp "$build/$other"/src/ov220maria*.dll "$tests/other-architecture.dll"
  prefix=$(mktemp -d)
  (
    cd "$tests"
    export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
    "$loader" windows_tests.exe
  ) || status=$?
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
  cmake -S "$root" -B "$out" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-$arch.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" -DCMAKE_C_FLAGS_RELEASE="-O2 -DNDEBUG" \
    -DOV_MESSAGE_PACKER="$build/native/tools/ovmessagepacker" \
    -DOV_BUILD_TESTS=ON -DOV_BUILD_BENCH=OFF "${launcher[@]}" >/dev/null
  cmake --build "$out" -j"$jobs" --target ovdriverdll windows_tests
  "$root/scripts/check-windows-dll.sh" "$arch" "$(ls "$out"/src/ov220maria*.dll)"
done

failed=0
echo "Windows x64 tests under Wine:"
run_under_wine x86_64 i686 || failed=1
if ! "$root/scripts/runs-32-bit.sh"; then
  echo "SKIPPED: the Windows x86 tests under Wine: this machine's kernel does not run 32-bit programs"
elif [ ! -x /usr/lib/wine/wine ]; then
  echo "SKIPPED: the Windows x86 tests under Wine: 32-bit Wine (wine32) is not installed"
else
  echo "Windows x86 tests under Wine:"
  run_under_wine i686 x86_64 || failed=1
fi
exit $failed
