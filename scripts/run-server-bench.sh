#!/usr/bin/env bash
# Builds a benchmark that needs a server (Release, no sanitizers, in
# build-rel), starts a private MariaDB server, runs the benchmark against it
# and stops the server.
#
# usage: scripts/run-server-bench.sh BENCHMARK [benchmark options...]
#   e.g. scripts/run-server-bench.sh ThreadsBench --benchmark_repetitions=3
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
bench=${1:?usage: $0 BENCHMARK [options...]}
shift
build="$root/build-rel"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DOV_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j"${OV_BENCH_JOBS:-3}" --target "$bench"
"$here/with-private-server.sh" "$build/bench/$bench" "$@"
