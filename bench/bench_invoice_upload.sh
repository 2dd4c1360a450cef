#!/usr/bin/env bash
# Lomar's upload on a private server of its own, both databases behind a 10 ms-each-way proxy.
#   bench_invoice_upload.sh BUILD_DIR [FAST_RUNS] [SLOW_RUNS] [INVOICES] [LINES_EACH] [DELAY_MS]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$(cd "${1:?build folder}" && pwd)"; shift
dir="$(mktemp -d /tmp/zel-bench.XXXXXX)"
trap 'bash "$root/scripts/mariadb-private.sh" stop "$dir"; rm -rf "$dir"' EXIT
bash "$root/scripts/mariadb-private.sh" start "$dir"
for f in "$root"/tests/fixtures/*.sql; do bash "$root/scripts/mariadb-private.sh" sql "$dir" < "$f"; done
"$build/bench/bench_invoice_upload" 127.0.0.1 "$(cat "$dir/port")" "$(cat "$dir/user")" "$(cat "$dir/password")" "$@"
