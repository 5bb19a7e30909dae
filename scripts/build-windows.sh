#!/usr/bin/env bash
# Cross-builds the Windows DLLs with mingw-w64 (Release, no sanitizers):
# ov220maria64.dll (x64) and ov220maria.dll (x86). Checks that each exports
# exactly the host's names and imports only system DLLs, and runs the
# Windows test programs under Wine, each architecture in a private Wine
# prefix that is removed afterwards, its wineserver ended. The x86 programs
# run natively where the kernel runs 32-bit programs, else under qemu-i386
# (scripts/wine32-qemu.sh), there one test case a process: the output says
# which way, and why when neither can.
#
# Then the replay, on each architecture: the cross-built stand-in host
# (ovhost-sql) starts that architecture's DLL and runs the host session of
# tests/replay/scenario.sh against the replaying client library
# (libmariadb.dll), which plays back what the real server answered when the
# Linux suite recorded the same session (scripts/replay-record.sh); its
# output must equal the Linux run's. Where x86 programs can run neither way,
# the x86 replay is built and says it was skipped, and why.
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

# How the x86 programs run: natively, under qemu-i386, or not at all
# (x86_skip says why).
x86_way=native x86_skip=
if [ ! -x /usr/lib/wine/wine ]; then
  x86_way= x86_skip="32-bit Wine (wine32) is not installed"
elif ! "$root/scripts/runs-32-bit.sh"; then
  x86_way=qemu-i386
  if ! command -v qemu-i386 >/dev/null || [ ! -e /usr/lib/wine/wine-preloader ]; then
    x86_way= x86_skip="this machine's kernel does not run 32-bit programs, and qemu-i386 (qemu-user) or Wine's preloader (wine32-preloader) is not installed"
  fi
fi

# The Windows test program of one architecture, run under Wine beside the
# DLL, with the other architecture's DLL as a library it must refuse.
run_under_wine() {
  local arch=$1 other=$2
  local loader=(/usr/lib/wine/wine64) server=/usr/lib/wine/wineserver64
  if [ "$arch" = i686 ]; then loader=(/usr/lib/wine/wine) server=/usr/lib/wine/wineserver32; fi
  # Under qemu-i386 one case a process; the cases that start threads are
  # left out.
  if [ "$arch" = i686 ] && [ "$x86_way" = qemu-i386 ]; then
    loader=("$root/scripts/wine32-qemu.sh" "$root/scripts/gtest-each-case.sh" "$root/tests/windows/thread-cases.txt"
      "it starts threads, and qemu-i386 cannot run two threads at once (it runs on x64 and on a 32-bit machine)" wine)
  fi
  local tests=$build/$arch/tests/windows prefix status=0
  cp "$build/$arch"/src/ov220maria*.dll "$tests/"
  cp "$build/$other"/src/ov220maria*.dll "$tests/other-architecture.dll"
  prefix=$(mktemp -d)
  (
    cd "$tests"
    export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
    "${loader[@]}" windows_tests.exe
  ) || status=$?
  # The running program's name past 260 characters: the path value's cases
  # again, from a copy of the program in a folder that long (not under
  # qemu-i386, whose runner starts every case of the program).
  if [ "${#loader[@]}" = 1 ]; then
    local deep
    deep=$prefix/long-module-name/$(printf '%0100d' 0)/$(printf '%0100d' 1)/$(printf '%0100d' 2)
    mkdir -p "$deep"
    cp "$tests/windows_tests.exe" "$deep/"
    echo "The path value's cases from a folder of ${#deep} characters:"
    (
      export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
      "${loader[@]}" "$deep/windows_tests.exe" --gtest_filter='FSPathWinTest.*'
    ) || status=1
  fi
  WINEPREFIX=$prefix "$server" -k 2>/dev/null || true
  rm -rf "$prefix"
  return $status
}

# The recorded host session played to one architecture's host and driver
# under Wine: the same actions and connection arguments (any password: the
# transcript holds none), the same output and exit status.
replay_under_wine() {
  local arch=$1 loader=(/usr/lib/wine/wine64) server=/usr/lib/wine/wineserver64 way=
  local dir=$build/$arch/replay prefix status=0 connection replay_scenario
  if [ "$arch" = i686 ]; then loader=(/usr/lib/wine/wine) server=/usr/lib/wine/wineserver32 way=", $x86_way"; fi
  # Under qemu-i386 `wine` is 32-bit Wine run by qemu-i386, in a prefix of its own.
  if [ "$arch" = i686 ] && [ "$x86_way" = qemu-i386 ]; then loader=("$root/scripts/wine32-qemu.sh" wine); fi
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
    "${loader[@]}" ovhost-sql.exe "${connection[@]}" "${replay_scenario[@]}" >"$dir/windows.out"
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
  echo "the replay under Wine ($arch$way): $(wc -l <"$dir/libmariadb.transcript") client calls, output equal to the Linux run's"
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
if [ -z "$x86_way" ]; then
  echo "SKIPPED: the Windows x86 tests under Wine: $x86_skip"
  if [ "$replay" = 1 ]; then
    echo "SKIPPED: the replay under Wine (i686): $x86_skip (the x86 host, driver and replaying client library are built)"
  fi
else
  echo "Windows x86 tests under Wine ($x86_way):"
  run_under_wine i686 x86_64 || failed=1
  if [ "$replay" = 1 ]; then replay_under_wine i686 || failed=1; fi
fi
exit $failed
