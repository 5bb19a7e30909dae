#!/usr/bin/env bash
# Instructions a row of the browse benchmark's readers (callgrind, the
# Release build of run-server-bench.sh): for each browse asked, the
# benchmark function's instructions of one run divided by the table's rows
# (OV_BROWSE_ROWS, 200,000 by default). Each browse runs twice under
# callgrind, with one repetition and with two; the difference is one run
# without the start-up (the component, the connection, the table's
# creation) that a program's first run pays. The profiles stay in OUT_DIR
# for callgrind_annotate.
#
# A private server is started for the runs (scripts/with-private-server.sh),
# unless OVTEST_MARIADB_SOCKET or OVTEST_MARIADB_HOST names one.
#
# usage: scripts/profile-browse-bench.sh OUT_DIR [BROWSE...]
#   BROWSE: ByKeyForward, ByKeyBackward (the default: both), ByGroupForward,
#   ByGroupBackward: the table browse; with Latin1 after it
#   (ByKeyForwardLatin1) the table browse of the table whose texts are in
#   latin1; with _Raw or _Odbc after it (ByKeyForward_Odbc) the raw reader or
#   the ODBC peer of the same browse
#   e.g. scripts/profile-browse-bench.sh /tmp/profile ByKeyForward ByKeyForward_Raw ByKeyForward_Odbc
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
out=${1:?usage: $0 OUT_DIR [BROWSE...]}
build="$root/build-rel"
. "$here/browse-bench-setup.sh"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DOV_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j"${OV_BENCH_JOBS:-3}" --target BrowseBench >/dev/null
if [ -z "${OVTEST_MARIADB_SOCKET:-}${OVTEST_MARIADB_HOST:-}" ]; then
  exec "$here/with-private-server.sh" "$0" "$@"
fi
shift
browses=("$@")
[ ${#browses[@]} -gt 0 ] || browses=(ByKeyForward ByKeyBackward)
mkdir -p "$out"
rows=${OV_BROWSE_ROWS:-200000}
# One short run a repetition.
export OV_BENCH_MIN_TIME=0.001
for browse in "${browses[@]}"; do
  case $browse in
    *_Table | *_Raw | *_Odbc) benchmark=$browse ;;
    *) benchmark=${browse}_Table ;;
  esac
  for repetitions in 1 2; do
    valgrind --tool=callgrind --callgrind-out-file="$out/$browse.$repetitions" \
      --toggle-collect="*Browse${benchmark##*_}*" "$build/bench/BrowseBench" \
      --benchmark_filter="^BM_${benchmark}/" --benchmark_repetitions=$repetitions >/dev/null 2>&1
  done
  one=$(sed -n 's/^summary: //p' "$out/$browse.1")
  two=$(sed -n 's/^summary: //p' "$out/$browse.2")
  run=$((two - one))
  tenths=$(((run % rows) * 10 / rows))
  echo "$browse: $run instructions a run, $((run / rows)).$tenths a row ($out/$browse.2)"
done
