#!/usr/bin/env bash
# Purchase-order upload of 500 lines through a 20 ms round trip: multi-row against per line.
#   bench_po_upload.sh BUILD_DIR [PAIRS] [LINES]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$(cd "${1:?build folder}" && pwd)"; pairs="${2:-5}"; lines="${3:-500}"
dir="$(mktemp -d /tmp/zel-bench.XXXXXX)"
trap 'bash "$root/scripts/mariadb-private.sh" stop "$dir"; rm -rf "$dir"' EXIT
bash "$root/scripts/mariadb-private.sh" start "$dir"
for f in "$root"/tests/fixtures/*.sql; do bash "$root/scripts/mariadb-private.sh" sql "$dir" < "$f"; done
port="$(cat "$dir/port")"; user="$(cat "$dir/user")"; pass="$(cat "$dir/password")"
"$build/bench/bench_po_upload" 127.0.0.1 "$port" "$user" "$pass" "$pairs" "$lines"
