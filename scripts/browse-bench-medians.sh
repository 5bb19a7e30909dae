#!/usr/bin/env bash
# The browse benchmark's second figure: the CPU time a row of the table
# browse, the raw reader and the ODBC peer, as medians of RUNS runs of each
# (5 by default), the runs of all readers interleaved in a random order in
# one program (--benchmark_enable_random_interleaving) against one private
# server, with the ratios to the raw reader (bench-ratios.py) and the
# machine's load average before and after, which says how far the figures
# can be trusted.
#
# usage: scripts/browse-bench-medians.sh [RUNS [BROWSES]]
#   BROWSES: a regular expression of the browses, 'ByKey(Forward|Backward)'
#   by default
#   e.g. scripts/browse-bench-medians.sh 5 'ByGroupForward'
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
runs=${1:-5}
browses=${2:-ByKey(Forward|Backward)}
work=$(mktemp -d /tmp/browse-medians.XXXXXX)
trap 'rm -rf "$work"' EXIT
echo "load average at the start: $(cut -d' ' -f1-3 /proc/loadavg)"
if ! "$here/run-browse-bench.sh" --benchmark_filter="^BM_($browses)_(Table|Raw|Odbc)/" \
  --benchmark_repetitions="$runs" --benchmark_enable_random_interleaving=true \
  --benchmark_out="$work/run.json" --benchmark_out_format=json >"$work/run.log" 2>&1; then
  cat "$work/run.log" >&2
  exit 1
fi
echo "load average at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
"$here/bench-ratios.py" --base Raw "$work/run.json"
