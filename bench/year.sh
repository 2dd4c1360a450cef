# Sourced by the drivers that search a generated year on the ERP stand-in.
# A buffer pool that holds the year's tables (about 1 GB with their indexes), as a production
# ERP server keeps its working set in memory; both sides of a comparison run on this one server.
export ZEL_DB_BUFFER_POOL="${ZEL_DB_BUFFER_POOL:-2G}"

# Starts the private server of DIR (made on first use).
year_server() {  # DIR
  local root; root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
  echo "server buffer pool: $ZEL_DB_BUFFER_POOL"
  bash "$root/scripts/mariadb-private.sh" start "$1"
  # The groupings of a year hold far more than the default 16 MB of keys; in memory they stay off
  # the shared /tmp (and a SQL Server does its grouping in memory too). Both sides run with this.
  bash "$root/scripts/mariadb-private.sh" sql "$1" -e "SET GLOBAL tmp_table_size = 1073741824, max_heap_table_size = 1073741824"
}

# The fixtures and one year of documents up to TODAY: deposits with their uses, goods-received
# lines with the invoice lines against them.
year_load() {  # DIR BUILD TODAY DEPOSITS USES GR_LINES IR_LINES
  local root; root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
  local dir="$1" build="$2" start
  for f in "$root"/tests/fixtures/*.sql; do bash "$root/scripts/mariadb-private.sh" sql "$dir" < "$f"; done
  start=$(date +%s)
  ZEL_GEN="$build/tools/gen_sample_data" bash "$root/scripts/load-sample-data.sh" "$dir" --only erp --main-erp-only \
    --today "$3" --days 364 --documents 10 --items 2000 \
    --deposits "$4" --deposit-uses "$5" --gr-lines "$6" --ir-lines "$7"
  echo "generated and loaded in $(( $(date +%s) - start )) s:"
  bash "$root/scripts/mariadb-private.sh" sql "$dir" zel63 \
    -e "ANALYZE TABLE BCARDeposit, BCARDepositUse, BCAPINVOICE, BCAPINVOICESUB, BCIRSUB, BCAP, BCItem" >/dev/null
}
