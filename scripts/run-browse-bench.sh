#!/usr/bin/env bash
# The browse benchmark (a table browsed through IGVTable beside the raw
# client library and MariaDB's ODBC driver) against a private server; see
# run-server-bench.sh and browse-bench-setup.sh.
#
# usage: scripts/run-browse-bench.sh [benchmark options...]
set -euo pipefail
here=$(dirname "$0")
. "$here/browse-bench-setup.sh"
exec "$here/run-server-bench.sh" BrowseBench "$@"
