#!/usr/bin/env bash
# The statement benchmark (the SQL statement layer beside the raw client
# library) against a private server; see run-server-bench.sh.
#
# usage: scripts/run-statement-bench.sh [benchmark options...]
exec "$(dirname "$0")/run-server-bench.sh" StatementSQLBench "$@"
