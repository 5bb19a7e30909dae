#!/usr/bin/env bash
# Stops the private MariaDB server that scripts/mariadb-start.sh started in
# STATE_DIR and removes its data folder.
#
# usage: scripts/mariadb-stop.sh STATE_DIR
set -uo pipefail

state_dir=${1:?usage: mariadb-stop.sh STATE_DIR}
env_file="$state_dir/server.env"
[ -f "$env_file" ] || exit 0

dir=$(sed -n 's/^OVTEST_MARIADB_DIR=//p' "$env_file")
pid=$(sed -n 's/^OVTEST_MARIADB_PID=//p' "$env_file")

if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then
  kill -TERM "$pid"
  for _ in $(seq 1 150); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.2
  done
  kill -0 "$pid" 2>/dev/null && kill -KILL "$pid"
fi
case "$dir" in
  /tmp/ov-mariadb.*) rm -rf "$dir" ;;
esac
rm -f "$env_file"
echo "private MariaDB server stopped"
