#!/usr/bin/env bash
# The window thread while its work runs on the workers, the cancel, and searches through the
# worker against the same calls on the window thread, on the ERP stand-in with one generated
# year: 1,000,000 goods-received lines with 1,000,000 invoice lines (scale them with the
# arguments), and Lomar's 1,000 invoices of 10 lines behind a 10 ms-each-way proxy.
#   bench_window_work.sh BUILD_DIR [gr-lines] [ir-lines] [pairs] [pair-days]
# The goods-received pairs search the last pair-days days of the year (default 91), the long
# search and its cancel the whole year. With ZEL_BENCH_DB=DIR the year is kept there: loaded on
# the first run, used as it is on the next ones.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$(cd "${1:?build folder}" && pwd)"
grlines="${2:-1000000}"; irlines="${3:-1000000}"; pairs="${4:-5}"; days="${5:-91}"
source "$root/bench/year.sh"
today="2026-12-20"; from="2025-12-21"; to="$today"
if [[ -n "${ZEL_BENCH_DB:-}" ]]; then
  dir="$ZEL_BENCH_DB"
  loaded=no; [[ -d "$dir/data" ]] && loaded=yes
  year_server "$dir"
  if [[ "$loaded" == no ]]; then year_load "$dir" "$build" "$today" 1000 10000 "$grlines" "$irlines"; fi
else
  dir="$(mktemp -d /tmp/zel-bench.XXXXXX)"
  trap 'bash "$root/scripts/mariadb-private.sh" stop "$dir"; rm -rf "$dir"' EXIT
  year_server "$dir"
  year_load "$dir" "$build" "$today" 1000 10000 "$grlines" "$irlines"
fi
sql() { bash "$root/scripts/mariadb-private.sh" sql "$dir" zel63 "$@"; }
sql -N -e "SELECT 'goods-received lines', COUNT(*) FROM BCAPINVOICESUB S JOIN BCAPINVOICE H ON H.DocNo = S.DocNo AND H.GLFormat = 'GR'
  UNION ALL SELECT 'all supplier lines', COUNT(*) FROM BCAPINVOICESUB UNION ALL SELECT 'invoice lines', COUNT(*) FROM BCIRSUB
  UNION ALL SELECT 'items', COUNT(*) FROM BCItem"
pairfrom="$(date -d "$to - $(( days - 1 )) days" +%F)"
port="$(cat "$dir/port")"; user="$(cat "$dir/user")"; pass="$(cat "$dir/password")"
"$build/bench/bench_window_work" 127.0.0.1 "$port" "$user" "$pass" "$from" "$to" "$pairs" "$pairfrom" "$to" 1000 10 10
