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
# The server, as the tests find it: the OVTEST_MARIADB_* variables of the
# environment where set (a server of the user's choosing), the rest from the
# file that OVTEST_SERVER_ENV names (scripts/mariadb-start.sh's server.env),
# when there is one. Over TCP when a host is known, else over the socket.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
program=${1:?usage: replay-record.sh OVHOST_SQL RECORDING_LIBRARY OUT_DIR}
library=${2:?}
out=${3:?}
names=(OVTEST_MARIADB_SOCKET OVTEST_MARIADB_HOST OVTEST_MARIADB_PORT OVTEST_MARIADB_USER OVTEST_MARIADB_PASSWORD)
declare -A named=()
for name in "${names[@]}"; do
  if [ -n "${!name+set}" ]; then named[$name]=${!name}; fi
done
if [ -n "${OVTEST_SERVER_ENV:-}" ] && [ -f "$OVTEST_SERVER_ENV" ]; then
  # shellcheck disable=SC1090
  source "$OVTEST_SERVER_ENV"
fi
for name in "${!named[@]}"; do printf -v "$name" %s "${named[$name]}"; done
if [ -z "${OVTEST_MARIADB_SOCKET:-}${OVTEST_MARIADB_HOST:-}" ]; then
  echo "no MariaDB server: set OVTEST_SERVER_ENV (the server.env of scripts/mariadb-start.sh) or" \
    "OVTEST_MARIADB_SOCKET / OVTEST_MARIADB_HOST, _PORT, _USER and _PASSWORD" >&2
  exit 1
fi
user=${OVTEST_MARIADB_USER:-}
password=${OVTEST_MARIADB_PASSWORD:-}
# shellcheck source=../tests/replay/scenario.sh
source "$here/../tests/replay/scenario.sh"
mkdir -p "$out"
rm -f "$out"/libmariadb.transcript "$out"/expected.* "$out"/connection.args

if [ -n "${OVTEST_MARIADB_HOST:-}" ]; then
  where=(--host "$OVTEST_MARIADB_HOST")
  client_where=(-h "$OVTEST_MARIADB_HOST")
  if [ -n "${OVTEST_MARIADB_PORT:-}" ]; then
    where+=(--port "$OVTEST_MARIADB_PORT")
    client_where+=(-P "$OVTEST_MARIADB_PORT")
  fi
else
  where=(--socket "$OVTEST_MARIADB_SOCKET")
  client_where=(--socket="$OVTEST_MARIADB_SOCKET")
fi
client=$(command -v mariadb || command -v mysql)
database=ovreplay
MYSQL_PWD=$password "$client" --no-defaults "${client_where[@]}" -u "$user" \
  -e "DROP DATABASE IF EXISTS $database; CREATE DATABASE $database CHARACTER SET utf8mb4"

connection=("${where[@]}" --user "$user" --database "$database")
printf '%s\n' "${connection[@]}" >"$out/connection.args"
status=0
OV_REPLAY_TRANSCRIPT=$out/libmariadb.transcript OVHOST_PASSWORD=$password LC_ALL=C.UTF-8 \
  "$program" "${connection[@]}" --options "OV CLIENT LIBRARY=$library" "${replay_scenario[@]}" \
  >"$out/expected.out" || status=$?
echo "$status" >"$out/expected.status"
MYSQL_PWD=$password "$client" --no-defaults "${client_where[@]}" -u "$user" \
  -e "DROP DATABASE IF EXISTS $database"
hex_password=$(printf %s "$password" | od -An -tx1 | tr -d ' \n')
if [ -n "$password" ] && grep -q -e "$password" -e "$hex_password" "$out/libmariadb.transcript" "$out/expected.out"; then
  echo "the password is in the recording" >&2
  exit 1
fi
cat "$out/expected.out"
echo "recorded $(wc -l <"$out/libmariadb.transcript") client calls; ovhost-sql's status $status"
# The scenario runs whole: every action answers.
[ "$status" = 0 ]
