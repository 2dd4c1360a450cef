#!/usr/bin/env bash
# The deposit and goods-received reports on the ERP stand-in, one year of documents:
# 100,000 deposits with 1,000,000 uses, 1,000,000 goods-received lines with 1,000,000
# invoice lines (scale them down with the arguments). Each search against the mariadb client
# on the same statement text, interleaved; the plans; the printout of 10,000 deposits; the
# goods-received search split by ERP_PARALLEL (4 and 8, or ZEL_BENCH_PARALLEL) against one
# statement, paired, with its plans and the peak memory per row of each; the goods-received
# search through the MySQL path against ODBC (QODBC over MariaDB Connector/ODBC), ERP_PARALLEL
# 1 and 4 (or ZEL_BENCH_PATHS_PARALLEL), paired, with the peak memory per row of each path, and
# a million-row fetch on each path with its peak memory per row.
#   bench_deposit_grnoir.sh BUILD_DIR [deposits] [uses] [gr-lines] [ir-lines] [print-deposits]
# ZEL_BENCH_STEPS picks the steps (default all: plans deposit grnoir print split paths).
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
steps=" ${ZEL_BENCH_STEPS:-plans deposit grnoir print split paths} "
want() { [[ "$steps" == *" $1 "* ]]; }
sql -N -e "SELECT 'deposits', COUNT(*) FROM BCARDeposit UNION ALL SELECT 'uses', COUNT(*) FROM BCARDepositUse
  UNION ALL SELECT 'goods-received lines', COUNT(*) FROM BCAPINVOICESUB S JOIN BCAPINVOICE H ON H.DocNo = S.DocNo AND H.GLFormat = 'GR'
  UNION ALL SELECT 'all supplier lines', COUNT(*) FROM BCAPINVOICESUB UNION ALL SELECT 'invoice lines', COUNT(*) FROM BCIRSUB"

port="$(cat "$dir/port")"; user="$(cat "$dir/user")"; pass="$(cat "$dir/password")"
# The statement text with its parameters written in, for the command-line client: as the
# program binds them, the start day's midnight and the midnight after the end day.
literal() { sed -e "s/:d1/'$1 00:00:00'/Ig" -e "s/:d2/'$(date -d "$2 + 1 day" +%F) 00:00:00'/Ig" "$3"; }
for q in QryBCARDeposit QryBCAPInvoice; do
  literal "$from" "$to" "$root/src/reports/sql/erp/$q.sql" > "$dir/$q.sql"
  want plans || continue
  echo; echo "== plan of $q"
  { echo "EXPLAIN"; cat "$dir/$q.sql"; } | sql -t
done
if want plans; then
  for q in QryBCARDepositUse QryBCAPInvoiceSub QryBCIR; do
    echo; echo "== plan of $q"
    { echo "EXPLAIN"; sed -e "s/:DocNo/'X'/g" "$root/src/reports/sql/erp/$q.sql"; } | sql -t
  done
fi
printto="$(sql -N -e "SELECT DATE(DocDate) FROM BCARDeposit WHERE IsCancel = 0 AND DocDate >= '$from' ORDER BY DocDate LIMIT 1 OFFSET $(( printed - 1 ))")"
literal "$from" "$printto" "$root/src/reports/sql/erp/QryBCARDepositReport.sql" > "$dir/QryBCARDepositReport.sql"
if want plans; then
  echo; echo "== plan of QryBCARDepositReport"
  { echo "EXPLAIN"; cat "$dir/QryBCARDepositReport.sql"; } | sql -t
fi

bench() { "$build/bench/bench_deposit_grnoir" 127.0.0.1 "$port" "$user" "$pass" zel63 "$@"; }
if want deposit; then
  echo; echo "== deposit balance, $from to $to"
  bench "$from" "$to" deposit 9 "$dir/QryBCARDeposit.sql"
fi
if want grnoir; then
  echo; echo "== goods received not invoiced, $from to $to"
  bench "$from" "$to" grnoir 9 "$dir/QryBCAPInvoice.sql"
fi
if want print; then
  echo; echo "== printout, $from to $printto"
  bench "$from" "$printto" print
fi
if want split; then
  parts="${ZEL_BENCH_PARALLEL:-4 8}"
  echo; echo "== goods received not invoiced, ERP_PARALLEL 1 against $parts, $from to $to"
  # shellcheck disable=SC2086  # the values are words
  bench "$from" "$to" grnoir-split 5 $parts
  for p in 1 $parts; do bench "$from" "$to" grnoir-memory "$p"; done
fi
if want paths; then
  parts="${ZEL_BENCH_PATHS_PARALLEL:-1 4}"
  echo; echo "== goods received not invoiced, the MySQL path against ODBC, ERP_PARALLEL $parts, $from to $to"
  # shellcheck disable=SC2086  # the values are words
  bench "$from" "$to" grnoir-paths 5 $parts
  for p in $parts; do
    for path in mysql odbc; do bench "$from" "$to" grnoir-memory "$p" "$path"; done
  done
  echo; echo "== a million rows fetched on each path, no window"
  for path in mysql odbc; do bench "$from" "$to" fetch-memory "$path"; done
fi
