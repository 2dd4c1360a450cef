#!/usr/bin/env bash
# The test suite's database server: start loads every tests/fixtures/*.sql in name order.
#   testdb.sh start DIR FIXTURES | testdb.sh stop DIR
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
cmd="$1"; dir="$2"
case "$cmd" in
  start)
    bash "$here/mariadb-private.sh" stop "$dir" || true
    rm -rf "$dir"
    bash "$here/mariadb-private.sh" start "$dir"
    for f in "$3"/*.sql; do
      [[ -e "$f" ]] || continue
      bash "$here/mariadb-private.sh" sql "$dir" < "$f" || { echo "loading $f failed" >&2; exit 1; }
    done
    ;;
  stop)
    bash "$here/mariadb-private.sh" stop "$dir"
    ;;
esac
