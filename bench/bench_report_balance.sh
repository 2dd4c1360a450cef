#!/usr/bin/env bash
# Stock balance on the ERP stand-in: 20,000 items, 1,000,000 movement lines, one year, all items.
# Times the window's search against the mariadb client running the same statement text.
#   bench_report_balance.sh BUILD_DIR [items] [lines]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$(cd "${1:?build folder}" && pwd)"; items="${2:-20000}"; lines="${3:-1000000}"
dir="$(mktemp -d /tmp/zel-bench.XXXXXX)"
trap 'bash "$root/scripts/mariadb-private.sh" stop "$dir"; rm -rf "$dir"' EXIT
bash "$root/scripts/mariadb-private.sh" start "$dir"
for f in "$root"/tests/fixtures/*.sql; do bash "$root/scripts/mariadb-private.sh" sql "$dir" < "$f"; done
start=$(date +%s)
ZEL_GEN="$build/tools/gen_sample_data" bash "$root/scripts/load-sample-data.sh" "$dir" --only erp --items "$items" --lines "$lines"
echo "generated and loaded $items items, $lines movement lines in $(( $(date +%s) - start )) s"
bash "$root/scripts/mariadb-private.sh" sql "$dir" -e "ANALYZE TABLE zel63.BCItem, zel63.BCAPINVOICESUB, zel63.BCARINVOICESUB, zel63.BCCreditNoteSub, zel63.BCStkIssueSub, zel63.BCSTKAdjustSub, zel63.BCSTKLocationPeriod" >/dev/null

port="$(cat "$dir/port")"; user="$(cat "$dir/user")"; pass="$(cat "$dir/password")"
from="2026-01-01"; to="2026-12-31"; code1="0"; code2="zzzz"
out="$("$build/bench/bench_report_balance" 127.0.0.1 "$port" "$user" "$pass" zel63 "$from" "$to" "$code1" "$code2" 5)"
echo "$out" | grep -v '^ZEL_MEDIAN_MS='
zel_ms="$(echo "$out" | sed -n 's/^ZEL_MEDIAN_MS=//p')"

# The same text with the parameters as literals, for the command-line client.
sql="$(sed -e "s/:D1/'$from 00:00:00'/g" -e "s/:D2/'$to 23:59:59'/g" -e "s/:Code1/'$code1'/g" -e "s/:Code2/'$code2'/g" \
  "$root/src/reports/sql/erp/QryBalance.sql")"
times=()
for i in 0 1 2 3 4 5; do
  s=$(date +%s%N)
  mariadb --no-defaults -h127.0.0.1 -P"$port" -u"$user" -p"$pass" zel63 -e "$sql" > /dev/null
  e=$(date +%s%N)
  [[ $i -gt 0 ]] && times+=($(( (e - s) / 1000000 )))
done
client_ms="$(printf '%s\n' "${times[@]}" | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}')"
echo "mariadb client, same statement: median $client_ms ms"
awk -v z="$zel_ms" -v c="$client_ms" 'BEGIN {printf "ratio zel / client: %.2f (goal at most 1.3)\n", z / c}'
