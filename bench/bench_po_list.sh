#!/usr/bin/env bash
# The purchase-order list with and without the comparison of Kerrow's sale orders (its ERP
# comparison in both), 500 orders of 10 lines, 10 ms each way.
#   bench_po_list.sh BUILD_DIR [PAIRS] [ORDERS] [LINES]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$(cd "${1:?build folder}" && pwd)"; pairs="${2:-5}"; orders="${3:-500}"; lines="${4:-10}"
dir="$(mktemp -d /tmp/zel-bench.XXXXXX)"
trap 'bash "$root/scripts/mariadb-private.sh" stop "$dir"; rm -rf "$dir"' EXIT
bash "$root/scripts/mariadb-private.sh" start "$dir"
for f in "$root"/tests/fixtures/*.sql; do bash "$root/scripts/mariadb-private.sh" sql "$dir" < "$f"; done
port="$(cat "$dir/port")"; user="$(cat "$dir/user")"; pass="$(cat "$dir/password")"
"$build/bench/bench_po_list" 127.0.0.1 "$port" "$user" "$pass" "$pairs" "$orders" "$lines"
