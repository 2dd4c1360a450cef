#!/usr/bin/env bash
# Stock balance on the ERP stand-in: 20,000 items, 1,000,000 movement lines, one year, all items.
# Runs bench_report_balance: today's statement against the one it replaced, and the window
# against the mariadb client, each interleaved over PAIRS pairs.
#   bench_report_balance.sh BUILD_DIR [items] [lines] [pairs]
# With ZEL_BENCH_DB=DIR a server already loaded there (mariadb-private.sh) is used as it is;
# ZEL_BENCH_BEFORE=- leaves out the replaced statement (minutes a search at 4,000,000 lines).
# Then the search split by ERP_PARALLEL (4 and 8, or ZEL_BENCH_PARALLEL) against one statement,
# paired, with the ranges it ran; ZEL_BENCH_PARALLEL=- leaves it out.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$(cd "${1:?build folder}" && pwd)"; items="${2:-20000}"; lines="${3:-1000000}"; pairs="${4:-5}"
if [[ -n "${ZEL_BENCH_DB:-}" ]]; then
  dir="$ZEL_BENCH_DB"
  bash "$root/scripts/mariadb-private.sh" start "$dir"
else
  dir="$(mktemp -d /tmp/zel-bench.XXXXXX)"
  trap 'bash "$root/scripts/mariadb-private.sh" stop "$dir"; rm -rf "$dir"' EXIT
  bash "$root/scripts/mariadb-private.sh" start "$dir"
  for f in "$root"/tests/fixtures/*.sql; do bash "$root/scripts/mariadb-private.sh" sql "$dir" < "$f"; done
  start=$(date +%s)
  ZEL_GEN="$build/tools/gen_sample_data" bash "$root/scripts/load-sample-data.sh" "$dir" --only erp --items "$items" --lines "$lines"
  echo "generated and loaded $items items, $lines movement lines in $(( $(date +%s) - start )) s"
  bash "$root/scripts/mariadb-private.sh" sql "$dir" -e "ANALYZE TABLE zel63.BCItem, zel63.BCAPINVOICESUB, zel63.BCARINVOICESUB, zel63.BCCreditNoteSub, zel63.BCStkIssueSub, zel63.BCSTKAdjustSub, zel63.BCSTKLocationPeriod" >/dev/null
fi

port="$(cat "$dir/port")"; user="$(cat "$dir/user")"; pass="$(cat "$dir/password")"
"$build/bench/bench_report_balance" 127.0.0.1 "$port" "$user" "$pass" zel63 2026-01-01 2026-12-31 0 zzzz "$pairs" \
  "${ZEL_BENCH_BEFORE:-$root/tests/reports/QryBalance_before.sql}" "$(command -v mariadb)"
if [[ "${ZEL_BENCH_PARALLEL:-}" != "-" ]]; then
  # shellcheck disable=SC2086  # the values are words
  "$build/bench/bench_report_balance" 127.0.0.1 "$port" "$user" "$pass" zel63 2026-01-01 2026-12-31 0 zzzz "$pairs" \
    split ${ZEL_BENCH_PARALLEL:-4 8}
fi
