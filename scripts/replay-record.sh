#!/usr/bin/env bash
# Records the replay's host session on Linux: ovhost-sql runs the scenario
# (tests/replay/scenario.sh) against the private test server through the
# recording client library, which writes every client call and its answer to
# OUT_DIR/libmariadb.transcript. The host's output and exit status go to
# OUT_DIR/expected.out and OUT_DIR/expected.status, the connection arguments
# (without the password) to OUT_DIR/connection.args: scripts/build-windows.sh
# runs the Windows builds with them against the transcript.
#
# usage: scripts/replay-record.sh OVHOST_SQL RECORDING_LIBRARY OUT_DIR
# The server: OVTEST_SERVER_ENV (scripts/mariadb-start.sh's server.env).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
program=${1:?usage: replay-record.sh OVHOST_SQL RECORDING_LIBRARY OUT_DIR}
library=${2:?}
out=${3:?}
# shellcheck disable=SC1090
source "${OVTEST_SERVER_ENV:?the server.env of scripts/mariadb-start.sh}"
# shellcheck source=../tests/replay/scenario.sh
source "$here/../tests/replay/scenario.sh"
mkdir -p "$out"
rm -f "$out"/libmariadb.transcript "$out"/expected.* "$out"/connection.args

client=$(command -v mariadb || command -v mysql)
database=ovreplay
MYSQL_PWD=$OVTEST_MARIADB_PASSWORD "$client" --no-defaults -h "$OVTEST_MARIADB_HOST" -P "$OVTEST_MARIADB_PORT" \
  -u "$OVTEST_MARIADB_USER" -e "DROP DATABASE IF EXISTS $database; CREATE DATABASE $database CHARACTER SET utf8mb4"

connection=(--host "$OVTEST_MARIADB_HOST" --port "$OVTEST_MARIADB_PORT" --user "$OVTEST_MARIADB_USER"
            --database "$database")
printf '%s\n' "${connection[@]}" >"$out/connection.args"
status=0
OV_REPLAY_TRANSCRIPT=$out/libmariadb.transcript OVHOST_PASSWORD=$OVTEST_MARIADB_PASSWORD LC_ALL=C.UTF-8 \
  "$program" "${connection[@]}" --options "OV CLIENT LIBRARY=$library" "${replay_scenario[@]}" \
  >"$out/expected.out" || status=$?
echo "$status" >"$out/expected.status"
MYSQL_PWD=$OVTEST_MARIADB_PASSWORD "$client" --no-defaults -h "$OVTEST_MARIADB_HOST" -P "$OVTEST_MARIADB_PORT" \
  -u "$OVTEST_MARIADB_USER" -e "DROP DATABASE IF EXISTS $database"
hex_password=$(printf %s "$OVTEST_MARIADB_PASSWORD" | od -An -tx1 | tr -d ' \n')
if grep -q -e "$OVTEST_MARIADB_PASSWORD" -e "$hex_password" "$out/libmariadb.transcript" "$out/expected.out"; then
  echo "the password is in the recording" >&2
  exit 1
fi
cat "$out/expected.out"
echo "recorded $(wc -l <"$out/libmariadb.transcript") client calls; ovhost-sql's status $status"
# The scenario runs whole: every action answers.
[ "$status" = 0 ]
