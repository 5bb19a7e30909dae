#!/usr/bin/env bash
# The browse benchmark (a table browsed through IGVTable beside the raw
# client library) against a private server; see run-server-bench.sh.
#
# usage: scripts/run-browse-bench.sh [benchmark options...]
exec "$(dirname "$0")/run-server-bench.sh" BrowseBench "$@"
