#!/usr/bin/env bash
# Cross-builds the Windows DLLs with mingw-w64 (Release, no sanitizers):
# ov220maria64.dll (x64) and ov220maria.dll (x86). Checks that each exports
# exactly the host's names and imports only system DLLs, and runs the
# Windows test programs under Wine, each architecture in a private Wine
# prefix that is removed afterwards, its wineserver ended. A machine that
# cannot run 32-bit programs builds and checks the x86 DLL but cannot run
# it: it says so, and why.
#
# Then the replay, on each architecture: the cross-built stand-in host
# (ovhost-sql) starts that architecture's DLL and runs the host session of
# tests/replay/scenario.sh against the replaying client library
# (libmariadb.dll), which plays back what the real server answered when the
# Linux suite recorded the same session (scripts/replay-record.sh); its
# output must equal the Linux run's. Where 32-bit programs cannot run, the
# x86 replay is built and says it was skipped, and why.
#
# usage: scripts/build-windows.sh [BUILD_DIR]   (default: build-windows)
# OV_JOBS: parallel compile jobs (default: the number of processors).
# OV_REPLAY_RECORDING: the folder the recording wrote (a Linux build's
# tests/replay); without one the replay is skipped, and says so.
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

# The recorded host session played to one architecture's host and driver
# under Wine: the same actions and connection arguments (any password: the
# transcript holds none), the same output and exit status.
replay_under_wine() {
  local arch=$1 loader=/usr/lib/wine/wine64 server=/usr/lib/wine/wineserver64
  local dir=$build/$arch/replay prefix status=0 connection replay_scenario
  if [ "$arch" = i686 ]; then loader=/usr/lib/wine/wine server=/usr/lib/wine/wineserver32; fi
  rm -rf "$dir"
  mkdir -p "$dir"
  cp "$build/$arch"/src/ov220maria*.dll "$build/$arch"/host/ovhost-sql.exe "$build/$arch"/host/libovhost*.dll \
    "$build/$arch"/tests/replay/libmariadb.dll "$OV_REPLAY_RECORDING/libmariadb.transcript" "$dir/"
  mapfile -t connection <"$OV_REPLAY_RECORDING/connection.args"
  # shellcheck source=../tests/replay/scenario.sh
  source "$root/tests/replay/scenario.sh"
  prefix=$(mktemp -d)
  (
    cd "$dir"
    export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" OVHOST_PASSWORD=replay
    "$loader" ovhost-sql.exe "${connection[@]}" "${replay_scenario[@]}" >"$dir/windows.out"
  ) || status=$?
  WINEPREFIX=$prefix "$server" -k 2>/dev/null || true
  rm -rf "$prefix"
  if [ "$status" != "$(cat "$OV_REPLAY_RECORDING/expected.status")" ]; then
    echo "the replay ended with status $status; the Linux run with $(cat "$OV_REPLAY_RECORDING/expected.status")"
    return 1
  fi
  if ! diff -u "$OV_REPLAY_RECORDING/expected.out" "$dir/windows.out"; then
    echo "the replay's output differs from the Linux run's (above)"
    return 1
  fi
  echo "the replay under Wine ($arch): $(wc -l <"$dir/libmariadb.transcript") client calls, output equal to the Linux run's"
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
  # ovclient_header_check: the driver's client declarations against mysql.h.
  targets=(ovclient_header_check ovdriverdll windows_tests)
  # The replay's host and client library.
  targets+=(ovhost-sql ovreplayclient)
  cmake --build "$out" -j"$jobs" --target "${targets[@]}"
  "$root/scripts/check-windows-dll.sh" "$arch" "$(ls "$out"/src/ov220maria*.dll)"
done

failed=0
replay=1
if [ -z "${OV_REPLAY_RECORDING:-}" ] || [ ! -s "${OV_REPLAY_RECORDING}/libmariadb.transcript" ]; then
  replay=0
  echo "SKIPPED: the replay under Wine: no recording (OV_REPLAY_RECORDING names the folder where the Linux" \
    "suite's replay_record test wrote it)"
fi
echo "Windows x64 tests under Wine:"
run_under_wine x86_64 i686 || failed=1
if [ "$replay" = 1 ]; then replay_under_wine x86_64 || failed=1; fi
if ! "$root/scripts/runs-32-bit.sh"; then
  echo "SKIPPED: the Windows x86 tests under Wine: this machine's kernel does not run 32-bit programs"
  if [ "$replay" = 1 ]; then
    echo "SKIPPED: the replay under Wine (i686): this machine's kernel does not run 32-bit programs" \
      "(the x86 host, driver and replaying client library are built)"
  fi
elif [ ! -x /usr/lib/wine/wine ]; then
  echo "SKIPPED: the Windows x86 tests under Wine: 32-bit Wine (wine32) is not installed"
  if [ "$replay" = 1 ]; then
    echo "SKIPPED: the replay under Wine (i686): 32-bit Wine (wine32) is not installed"
  fi
else
  echo "Windows x86 tests under Wine:"
  run_under_wine i686 x86_64 || failed=1
  if [ "$replay" = 1 ]; then replay_under_wine i686 || failed=1; fi
fi
exit $failed
