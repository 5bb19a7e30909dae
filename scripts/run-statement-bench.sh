#!/usr/bin/env bash
# Builds the benchmarks (Release, no sanitizers, in build-rel), starts a
# private MariaDB server, runs the statement benchmark against it (the SQL
# statement layer beside the raw client library) and stops the server.
#
# usage: scripts/run-statement-bench.sh [benchmark options...]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
build="$root/build-rel"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DOV_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j"${OV_BENCH_JOBS:-3}" --target StatementSQLBench
state=$(mktemp -d /tmp/ovbench.XXXXXX)
trap '"$here/mariadb-stop.sh" "$state" >/dev/null 2>&1 || true; rm -rf "$state"' EXIT
"$here/mariadb-start.sh" "$state" >/dev/null
set -a
# shellcheck disable=SC1091
. "$state/server.env"
set +a
"$build/bench/StatementSQLBench" "$@"
