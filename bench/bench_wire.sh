#!/usr/bin/env bash
# The login and the windows' searches through a proxy of DELAY_MS each way, on a private server
# with the sample data, against the mariadb client and the server's own time.
#   bench_wire.sh BUILD_DIR [PAIRS] [DELAY_MS]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$(cd "${1:?build folder}" && pwd)"; shift
dir="$(mktemp -d /tmp/zel-bench.XXXXXX)"
trap 'bash "$root/scripts/mariadb-private.sh" stop "$dir"; rm -rf "$dir"' EXIT
bash "$root/scripts/mariadb-private.sh" start "$dir"
for f in "$root"/tests/fixtures/*.sql; do bash "$root/scripts/mariadb-private.sh" sql "$dir" < "$f"; done
ZEL_GEN="$build/tools/gen_sample_data" bash "$root/scripts/load-sample-data.sh" "$dir"
"$build/bench/bench_wire" 127.0.0.1 "$(cat "$dir/port")" "$(cat "$dir/user")" "$(cat "$dir/password")" \
  "$(command -v mariadb)" "$@"
