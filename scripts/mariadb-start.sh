#!/usr/bin/env bash
# Starts a private MariaDB server for the tests: a fresh data folder under
# /tmp, a unix socket in that folder and a free port on 127.0.0.1 only. It
# writes what the tests need to know into STATE_DIR/server.env and prints it.
#
# usage: scripts/mariadb-start.sh STATE_DIR [TLS_DIR]
#
# With TLS_DIR the server also offers TLS with TLS_DIR/server-cert.pem,
# TLS_DIR/server-key.pem and the authority TLS_DIR/ca.pem.
#
# OVTEST_MARIADB_SERVER_OPTIONS adds its words to the server's options (for a
# server that a test starts with a setting of its own, for example
# --innodb-rollback-on-timeout=1).
#
# When OVTEST_MARIADB_SOCKET or OVTEST_MARIADB_HOST is already set, the tests
# use that server instead and nothing is started.
set -euo pipefail

state_dir=${1:?usage: mariadb-start.sh STATE_DIR [TLS_DIR]}
tls_dir=${2:-}
tls_options=()
read -r -a extra_options <<<"${OVTEST_MARIADB_SERVER_OPTIONS:-}"
if [ -n "$tls_dir" ]; then
  tls_options=(--ssl-cert="$tls_dir/server-cert.pem" --ssl-key="$tls_dir/server-key.pem" --ssl-ca="$tls_dir/ca.pem")
fi
here=$(cd "$(dirname "$0")" && pwd)

if [ -n "${OVTEST_MARIADB_SOCKET:-}${OVTEST_MARIADB_HOST:-}" ]; then
  echo "using the server named by OVTEST_MARIADB_* ; nothing started"
  exit 0
fi

mkdir -p "$state_dir"
env_file="$state_dir/server.env"
# A server left behind by an interrupted run goes first.
"$here/mariadb-stop.sh" "$state_dir" >/dev/null 2>&1 || true

find_program() {
  local name
  for name in "$@"; do
    if command -v "$name" >/dev/null 2>&1; then command -v "$name"; return 0; fi
    if [ -x "/usr/sbin/$name" ]; then echo "/usr/sbin/$name"; return 0; fi
  done
  echo "missing: $* (install mariadb-server)" >&2
  return 1
}
install_db=$(find_program mariadb-install-db mysql_install_db)
server=$(find_program mariadbd mysqld)
client=$(find_program mariadb mysql)
admin=$(find_program mariadb-admin mysqladmin)

# Short path: a unix socket path must stay under 108 bytes.
base=$(mktemp -d /tmp/ov-mariadb.XXXXXX)
chmod 700 "$base"
run_as=()
if [ "$(id -u)" = 0 ]; then run_as=(--user=root); fi

# Temporary tables go to the private folder too: the shared /tmp is not
# the server's alone (another process cleaning it made a bootstrap lose its
# temporary table).
mkdir -m 700 "$base/tmp"
"$install_db" --no-defaults "${run_as[@]}" --datadir="$base/data" --tmpdir="$base/tmp" \
  --auth-root-authentication-method=normal --skip-test-db >"$base/install.log" 2>&1 || {
  cat "$base/install.log" >&2
  exit 1
}

port_is_free() { ! (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }

socket="$base/mysqld.sock"
started=0
for attempt in 1 2 3 4 5; do
  port=$((20000 + RANDOM % 40000))
  port_is_free "$port" || continue
  "$server" --no-defaults "${run_as[@]}" --datadir="$base/data" --tmpdir="$base/tmp" --socket="$socket" \
    --port="$port" --bind-address=127.0.0.1 --pid-file="$base/mysqld.pid" \
    --log-error="$base/error.log" --skip-name-resolve --character-set-server=utf8mb4 \
    --collation-server=utf8mb4_general_ci --innodb-buffer-pool-size=64M \
    --innodb-flush-log-at-trx-commit=2 --innodb-doublewrite=0 --max-connections=300 \
    "${tls_options[@]}" "${extra_options[@]}" >/dev/null 2>&1 &
  pid=$!
  # A server that is still starting is waited for as long as it lives (up to
  # five minutes: a loaded machine that starts several servers at once may
  # need more than a minute); only a server that ended (its port was taken
  # meanwhile) is given up and started again on another port.
  for _ in $(seq 1 1500); do
    if "$admin" --no-defaults --socket="$socket" -uroot ping >/dev/null 2>&1; then
      started=1
      break
    fi
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.2
  done
  [ "$started" = 1 ] && break
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
done
if [ "$started" != 1 ]; then
  echo "the private MariaDB server did not start:" >&2
  cat "$base/error.log" >&2 || true
  rm -rf "$base"
  exit 1
fi

random_secret() { od -An -tx1 -N12 /dev/urandom | tr -d ' \n'; }
user=ovtest
password=$(random_secret)
root_password=$(random_secret)
"$client" --no-defaults --socket="$socket" -uroot <<SQL
DELETE FROM mysql.global_priv WHERE User = '';
CREATE USER '$user'@'localhost' IDENTIFIED BY '$password';
CREATE USER '$user'@'127.0.0.1' IDENTIFIED BY '$password';
GRANT ALL PRIVILEGES ON *.* TO '$user'@'localhost' WITH GRANT OPTION;
GRANT ALL PRIVILEGES ON *.* TO '$user'@'127.0.0.1' WITH GRANT OPTION;
ALTER USER 'root'@'localhost' IDENTIFIED BY '$root_password';
FLUSH PRIVILEGES;
SQL

umask 077
cat >"$env_file" <<ENV
OVTEST_MARIADB_DIR=$base
OVTEST_MARIADB_PID=$pid
OVTEST_MARIADB_SOCKET=$socket
OVTEST_MARIADB_HOST=127.0.0.1
OVTEST_MARIADB_PORT=$port
OVTEST_MARIADB_USER=$user
OVTEST_MARIADB_PASSWORD=$password
OVTEST_MARIADB_ROOT_PASSWORD=$root_password
ENV
echo "private MariaDB server $("$server" --version | awk '{print $3}') on $socket and 127.0.0.1:$port (pid $pid)"
