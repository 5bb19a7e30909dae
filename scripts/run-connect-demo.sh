#!/usr/bin/env bash
# Opens one connection through the driver library the host's way and prints
# what the driver learned of it, then lists and queries the sample database
# through the SQL-function interface, then works a table of it through the
# host's table (opened, browsed by key both ways, searched exactly and
# generically, a record added, modified and deleted, shown again): installs
# what is missing, builds the library and the command-line hosts, starts a
# private MariaDB server with a small sample database, runs ovhost-connect
# and ovhost-sql against it and stops the server.
#
# usage: scripts/run-connect-demo.sh [BUILD_DIR]   (default: build-demo)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-demo}

"$root/scripts/install-deps.sh"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DOV_BUILD_TESTS=OFF -DOV_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" -j4 --target ov220maria64 ovhost-connect ovhost-sql >/dev/null

state=$(mktemp -d /tmp/ov-demo.XXXXXX)
trap '"$root/scripts/mariadb-stop.sh" "$state" >/dev/null; rm -rf "$state"' EXIT
# Only the demo's own server: a server named by OVTEST_MARIADB_* is not used.
env -u OVTEST_MARIADB_SOCKET -u OVTEST_MARIADB_HOST "$root/scripts/mariadb-start.sh" "$state"
# shellcheck disable=SC1091
. "$state/server.env"

client=$(command -v mariadb || command -v mysql)
MYSQL_PWD=$OVTEST_MARIADB_PASSWORD "$client" --no-defaults --socket="$OVTEST_MARIADB_SOCKET" \
  -u"$OVTEST_MARIADB_USER" <<'SQL'
CREATE DATABASE demo_shop CHARACTER SET utf8mb4;
CREATE TABLE demo_shop.customer (id INT AUTO_INCREMENT PRIMARY KEY, name VARCHAR(60) NOT NULL, city VARCHAR(40),
  KEY (name));
INSERT INTO demo_shop.customer (name, city) VALUES ('Ana', 'Lisboa'), ('Björn', 'Malmö'), ('Chen', '北京');
SQL

echo "--- over the socket"
OVHOST_PASSWORD=$OVTEST_MARIADB_PASSWORD "$build/host/ovhost-connect" \
  --socket "$OVTEST_MARIADB_SOCKET" --user "$OVTEST_MARIADB_USER" --database demo_shop
echo "--- over TCP"
OVHOST_PASSWORD=$OVTEST_MARIADB_PASSWORD "$build/host/ovhost-connect" \
  --host "$OVTEST_MARIADB_HOST" --port "$OVTEST_MARIADB_PORT" --user "$OVTEST_MARIADB_USER" \
  --database demo_shop --options "OV Connection Timeout=10;OV Command Timeout=30"
echo "--- through the SQL-function interface"
OVHOST_PASSWORD=$OVTEST_MARIADB_PASSWORD "$build/host/ovhost-sql" \
  --socket "$OVTEST_MARIADB_SOCKET" --user "$OVTEST_MARIADB_USER" --database demo_shop \
  --list databases --list tables --columns customer --query "SELECT id, name, city FROM customer ORDER BY id"
echo "--- through the host's table"
OVHOST_PASSWORD=$OVTEST_MARIADB_PASSWORD "$build/host/ovhost-sql" \
  --socket "$OVTEST_MARIADB_SOCKET" --user "$OVTEST_MARIADB_USER" --database demo_shop \
  --table customer --browse id --find id=2 --find-generic name=C \
  --add "name=Dana;city=Oslo" --modify "id=2;city=Göteborg" --delete id=1 --browse id
