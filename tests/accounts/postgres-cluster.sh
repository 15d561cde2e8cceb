#!/usr/bin/env bash
# A private PostgreSQL cluster for the accounts tests and the load program: its data and its
# socket in one folder, listening on that unix socket only (no TCP port), trusting the
# connections that reach the socket (the folder is the cluster user's, mode 0700). Nothing is
# configured on the machine. initdb refuses to run as root, so as root (CI) the cluster runs
# as `nobody`. For the tests, durability against a machine crash is traded for speed (fsync
# off; a commit still reaches the kernel, so a server stopped at once loses nothing).
#
#   postgres-cluster.sh start DIR    initialises DIR/data when missing and starts the server;
#                                    clients connect with host=DIR port=5432 user=tanks
#   postgres-cluster.sh stop DIR     stops the server at once, as a crash would (the data stays)
#   postgres-cluster.sh remove DIR   stops the server and removes DIR
#   postgres-cluster.sh fixture-start FILE   (ctest) a fresh folder under the temporary
#                                    directory with a started cluster; its path goes in FILE,
#                                    or "missing: <why>" when PostgreSQL is not installed
#   postgres-cluster.sh fixture-stop FILE    (ctest) removes the cluster FILE names
#
# With TANKS_PG_DURABLE=1 the server keeps PostgreSQL's crash safety (fsync on) and, like the
# SQLite store's WAL with synchronous=NORMAL, does not wait for the disk at each commit
# (synchronous_commit off): the setting the load program compares the two stores with.
# TANKS_PG_CPUS (a taskset list) pins the server's processes to those CPUs.
#
# Exit status 77: the PostgreSQL server programs are not installed.
set -euo pipefail

command=${1:-}
target=${2:-}
[ -n "$command" ] && [ -n "$target" ] || { sed -n '2,24p' "$0" >&2; exit 2; }

bin=""
for candidate in $(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V -r); do
  if [ -x "$candidate/initdb" ] && [ -x "$candidate/pg_ctl" ]; then bin=$candidate; break; fi
done
missing="the PostgreSQL server programs (initdb, pg_ctl under /usr/lib/postgresql/*/bin) are not installed; scripts/install-deps.sh installs them (package postgresql)"

# The user the server runs as, and how to run a command as that user.
as=()
owner=$(id -un)
if [ "$(id -u)" -eq 0 ]; then
  owner=nobody
  if command -v runuser >/dev/null; then
    as=(runuser -u nobody --)
  elif command -v setpriv >/dev/null; then
    as=(setpriv --reuid=nobody --regid="$(id -g nobody)" --clear-groups --)
  else
    echo "postgres-cluster: running as root and neither runuser nor setpriv is there to run the cluster as nobody" >&2
    exit 1
  fi
fi

start() {
  local dir=$1
  [ -n "$bin" ] || { echo "postgres-cluster: $missing" >&2; exit 77; }
  mkdir -p "$dir"
  chmod 0700 "$dir"
  [ "$owner" = "$(id -un)" ] || chown "$owner" "$dir"
  if ! "${as[@]}" test -w "$dir"; then
    echo "postgres-cluster: the cluster's user $owner cannot reach $dir (a parent folder is closed to it); set TMPDIR to a folder it can reach" >&2
    exit 1
  fi
  if [ ! -f "$dir/data/PG_VERSION" ]; then
    if ! (cd / && "${as[@]}" "$bin/initdb" -D "$dir/data" -U tanks -A trust -E UTF8 --locale=C \
          --no-sync >"$dir/initdb.log" 2>&1); then
      cat "$dir/initdb.log" >&2
      exit 1
    fi
  fi
  local options="-c listen_addresses='' -c unix_socket_directories='$dir' -c port=5432"
  if [ "${TANKS_PG_DURABLE:-0}" = 1 ]; then
    options+=" -c synchronous_commit=off -c shared_buffers=256MB"
  else
    options+=" -c fsync=off -c full_page_writes=off -c shared_buffers=32MB"
  fi
  options+=" -c max_connections=500 -c log_min_messages=warning"
  local pin=()
  [ -n "${TANKS_PG_CPUS:-}" ] && command -v taskset >/dev/null && pin=(taskset -c "$TANKS_PG_CPUS")
  if ! (cd / && "${pin[@]}" "${as[@]}" "$bin/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 60 -s \
        -o "$options" start >/dev/null 2>&1); then
    echo "postgres-cluster: the server in $dir did not start:" >&2
    tail -20 "$dir/server.log" >&2 || true
    exit 1
  fi
}

stop() {
  local dir=$1
  [ -n "$bin" ] || exit 77
  [ -f "$dir/data/postmaster.pid" ] || return 0
  (cd / && "${as[@]}" "$bin/pg_ctl" -D "$dir/data" -m immediate -w -t 60 -s stop >/dev/null 2>&1) || true
}

case $command in
  start) start "$target" ;;
  stop) stop "$target" ;;
  remove)
    stop "$target"
    rm -rf "$target"
    ;;
  fixture-start)
    if [ -z "$bin" ]; then
      echo "missing: $missing" >"$target"
      exit 0
    fi
    dir=$(mktemp -d "${TMPDIR:-/tmp}/tanks-pg-XXXXXX")
    start "$dir"
    echo "$dir" >"$target"
    ;;
  fixture-stop)
    if [ -f "$target" ]; then
      dir=$(cat "$target")
      case $dir in
        missing:*) ;;
        */tanks-pg-*) stop "$dir"; rm -rf "$dir" ;;
      esac
      rm -f "$target"
    fi
    ;;
  *) sed -n '2,24p' "$0" >&2; exit 2 ;;
esac
