#!/usr/bin/env bash
# Runs a command against a private MariaDB server started for it (its
# address and login in the environment, as scripts/mariadb-start.sh writes
# them into server.env) and stops the server afterwards.
#
# usage: scripts/with-private-server.sh COMMAND [ARGS...]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
state=$(mktemp -d /tmp/ovbench.XXXXXX)
trap '"$here/mariadb-stop.sh" "$state" >/dev/null 2>&1 || true; rm -rf "$state"' EXIT
"$here/mariadb-start.sh" "$state" >/dev/null
set -a
# shellcheck disable=SC1091
. "$state/server.env"
set +a
"$@"
