#!/usr/bin/env bash
# The deposit and goods-received reports on the ERP stand-in, one year of documents:
# 100,000 deposits with 1,000,000 uses, 1,000,000 goods-received lines with 1,000,000
# invoice lines (scale them down with the arguments). Each search against the mariadb client
# on the same statement text, interleaved; the plans; the printout of 10,000 deposits; the
# goods-received search split by ERP_PARALLEL (4 and 8, or ZEL_BENCH_PARALLEL) against one
# statement, paired, with its plans and the peak memory per row of each.
#   bench_deposit_grnoir.sh BUILD_DIR [deposits] [uses] [gr-lines] [ir-lines] [print-deposits]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$(cd "${1:?build folder}" && pwd)"
deposits="${2:-100000}"; uses="${3:-1000000}"; grlines="${4:-1000000}"; irlines="${5:-1000000}"; printed="${6:-10000}"
dir="$(mktemp -d /tmp/zel-bench.XXXXXX)"
trap 'bash "$root/scripts/mariadb-private.sh" stop "$dir"; rm -rf "$dir"' EXIT
source "$root/bench/year.sh"
year_server "$dir"
today="2026-12-20"; from="2025-12-21"; to="$today"
year_load "$dir" "$build" "$today" "$deposits" "$uses" "$grlines" "$irlines"
sql() { bash "$root/scripts/mariadb-private.sh" sql "$dir" zel63 "$@"; }
sql -N -e "SELECT 'deposits', COUNT(*) FROM BCARDeposit UNION ALL SELECT 'uses', COUNT(*) FROM BCARDepositUse
  UNION ALL SELECT 'goods-received lines', COUNT(*) FROM BCAPINVOICESUB S JOIN BCAPINVOICE H ON H.DocNo = S.DocNo AND H.GLFormat = 'GR'
  UNION ALL SELECT 'all supplier lines', COUNT(*) FROM BCAPINVOICESUB UNION ALL SELECT 'invoice lines', COUNT(*) FROM BCIRSUB"

port="$(cat "$dir/port")"; user="$(cat "$dir/user")"; pass="$(cat "$dir/password")"
# The statement text with its parameters written in, for the command-line client: as the
# program binds them, the start day's midnight and the midnight after the end day.
literal() { sed -e "s/:d1/'$1 00:00:00'/Ig" -e "s/:d2/'$(date -d "$2 + 1 day" +%F) 00:00:00'/Ig" "$3"; }
for q in QryBCARDeposit QryBCAPInvoice; do
  literal "$from" "$to" "$root/src/reports/sql/erp/$q.sql" > "$dir/$q.sql"
  echo; echo "== plan of $q"
  { echo "EXPLAIN"; cat "$dir/$q.sql"; } | sql -t
done
for q in QryBCARDepositUse QryBCAPInvoiceSub QryBCIR; do
  echo; echo "== plan of $q"
  { echo "EXPLAIN"; sed -e "s/:DocNo/'X'/g" "$root/src/reports/sql/erp/$q.sql"; } | sql -t
done
printto="$(sql -N -e "SELECT DATE(DocDate) FROM BCARDeposit WHERE IsCancel = 0 AND DocDate >= '$from' ORDER BY DocDate LIMIT 1 OFFSET $(( printed - 1 ))")"
literal "$from" "$printto" "$root/src/reports/sql/erp/QryBCARDepositReport.sql" > "$dir/QryBCARDepositReport.sql"
echo; echo "== plan of QryBCARDepositReport"
{ echo "EXPLAIN"; cat "$dir/QryBCARDepositReport.sql"; } | sql -t

echo; echo "== deposit balance, $from to $to"
"$build/bench/bench_deposit_grnoir" 127.0.0.1 "$port" "$user" "$pass" zel63 "$from" "$to" deposit 9 "$dir/QryBCARDeposit.sql"
echo; echo "== goods received not invoiced, $from to $to"
"$build/bench/bench_deposit_grnoir" 127.0.0.1 "$port" "$user" "$pass" zel63 "$from" "$to" grnoir 9 "$dir/QryBCAPInvoice.sql"
echo; echo "== printout, $from to $printto"
"$build/bench/bench_deposit_grnoir" 127.0.0.1 "$port" "$user" "$pass" zel63 "$from" "$printto" print
parts="${ZEL_BENCH_PARALLEL:-4 8}"
echo; echo "== goods received not invoiced, ERP_PARALLEL 1 against $parts, $from to $to"
# shellcheck disable=SC2086  # the values are words
"$build/bench/bench_deposit_grnoir" 127.0.0.1 "$port" "$user" "$pass" zel63 "$from" "$to" grnoir-split 5 $parts
for p in 1 $parts; do
  "$build/bench/bench_deposit_grnoir" 127.0.0.1 "$port" "$user" "$pass" zel63 "$from" "$to" grnoir-memory "$p"
done
