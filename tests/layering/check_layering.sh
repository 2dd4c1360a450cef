#!/usr/bin/env bash
# Fails when a file under src/ includes a folder above its own. The floors, lowest first:
#   base < net < data < xls < frame < {login, purchase_orders, invoice_upload, reports} < app
# The four subsystem folders share a floor and may not include each other. A folder that is
# in no floor fails too, so that a new one gets its place here on purpose.
# Inside a folder the units (a header with its source file) form layers too: no two include
# each other, directly or through others.
#   check_layering.sh <source root>    checks <root>/src
#   check_layering.sh --self-test      checks the checker on a small tree of its own
set -euo pipefail

floor() {
  case "$1" in
    base) echo 0 ;;
    net) echo 1 ;;
    data) echo 2 ;;
    xls) echo 3 ;;
    frame) echo 4 ;;
    login | purchase_orders | invoice_upload | reports) echo 5 ;;
    app) echo 6 ;;
    *) echo -1 ;;
  esac
}

# Prints one line per wrong include and ends non-zero when there is one.
check() {
  local src="$1" bad=0 files=0 file rel own line target of ot
  [[ -d "$src" ]] || { echo "no folder $src"; return 1; }
  while IFS= read -r -d '' file; do
    files=$((files + 1))
    rel="${file#"$src"/}"
    own="${rel%%/*}"
    if [[ "$own" == "$rel" ]]; then continue; fi  # files at the top of src/ (the build list)
    of="$(floor "$own")"
    if [[ "$of" -lt 0 ]]; then
      echo "src/$rel: folder $own/ has no floor in the layer order"
      bad=1
      continue
    fi
    while IFS= read -r line; do
      local no="${line%%:*}"
      target="$(sed -E 's/^[0-9]+:[[:space:]]*#[[:space:]]*include[[:space:]]*"([^"/]+)\/.*/\1/' <<<"$line")"
      [[ "$target" == "$own" ]] && continue
      ot="$(floor "$target")"
      if [[ "$ot" -lt 0 ]]; then
        echo "src/$rel:$no: includes \"$target/...\", a folder in no floor"
        bad=1
      elif [[ "$ot" -ge "$of" ]]; then
        if [[ "$ot" -eq "$of" ]]; then
          echo "src/$rel:$no: $own/ includes $target/, a folder on its own floor"
        else
          echo "src/$rel:$no: $own/ includes $target/, a folder above it"
        fi
        bad=1
      fi
    done < <(grep -nE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[^"/]+/' "$file" || true)
  done < <(find "$src" -type f \( -name '*.h' -o -name '*.hpp' -o -name '*.cpp' -o -name '*.cc' \) -print0 | sort -z)
  if [[ "$files" -eq 0 ]]; then
    echo "no source file under $src"
    return 1
  fi
  check_units "$src" || bad=1
  [[ "$bad" -eq 0 ]] && echo "$files files, no include against the layer order, no include cycle"
  return "$bad"
}

# Arrows between units that are known and on their way out, as "from to" (units named
# folder/File, without the extension). An arrow listed here that is gone fails, so that the
# list only ever shrinks.
allowed_arrows=()  # none left

# "from to" for every include of one unit by another, folder/File without the extension.
unit_arrows() {
  local src="$1" file rel unit dir target
  while IFS= read -r -d '' file; do
    rel="${file#"$src"/}"
    [[ "$rel" == */* ]] || continue
    unit="${rel%.*}"
    dir="${rel%/*}"
    while IFS= read -r target; do
      [[ "$target" == */* ]] || target="$dir/$target"
      [[ -f "$src/$target" ]] || continue  # a moc file, a system header in quotes
      target="${target%.*}"
      [[ "$target" == "$unit" ]] || echo "$unit $target"
    done < <(sed -nE 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"([^"]+)".*/\1/p' "$file")
  done < <(find "$src" -type f \( -name '*.h' -o -name '*.hpp' -o -name '*.cpp' -o -name '*.cc' \) -print0)
}

# Prints each include cycle between units and each stale allowance; ends non-zero on one.
check_units() {
  local src="$1" bad=0 arrows arrow loop
  arrows="$(unit_arrows "$src" | sort -u)"
  for arrow in "${allowed_arrows[@]}"; do
    if grep -qxF "$arrow" <<<"$arrows"; then
      arrows="$(grep -vxF "$arrow" <<<"$arrows" || true)"
    else
      echo "allowed arrow ${arrow/ / -> } is gone: take it off the list"
      bad=1
    fi
  done
  [[ -n "$arrows" ]] || return "$bad"
  # tsort names the units of every loop it finds, one loop after the other.
  loop="$(tsort <<<"$arrows" 2>&1 >/dev/null | sed -nE 's/^tsort: ([^ -].*)$/\1/p;s/^tsort: -: input contains a loop:$/--/p')" || true
  if [[ -n "$loop" ]]; then
    awk 'BEGIN { RS = "--\n" } NF { n = split($0, u, "\n"); s = ""; for (i = 1; i <= n; i++) if (u[i] != "") s = s (s ? " -> " : "") "src/" u[i];
                  print "include cycle: " s " -> src/" u[1] }' <<<"$loop"
    bad=1
  fi
  return "$bad"
}

self_test() {
  local tmp failed=0
  tmp="$(mktemp -d)"
  trap 'rm -rf "$tmp"' RETURN
  put() { mkdir -p "$tmp/$1/src/$(dirname "$2")"; printf '%b\n' "$3" >"$tmp/$1/src/$2"; }
  # Trees that must pass.
  put good base/Seam.h '#pragma once\n#include <QString>'
  put good net/Http.cpp '#include "net/Http.h"\n#include "base/Seam.h"'
  put good data/DBM.cpp '#include "data/DBM.h"\n#include "base/Seam.h"\n#include "net/Http.h"'
  put good frame/Grid.cpp '#include "xls/XlsWriter.h"\n#include "data/DBM.h"'
  put good reports/R.cpp '#include "frame/Grid.h"\n#include "reports/R.h"\n#include "r.moc"'
  put good app/Main.cpp '#include "reports/R.h"\n#include "login/L.h"\n#include "purchase_orders/P.h"'
  # Trees that must fail, one fault each.
  put up data/DBM.cpp '#include "frame/Grid.h"'
  put side reports/R.cpp '#include "login/LoginU.h"'
  put side2 invoice_upload/I.cpp '  #  include "purchase_orders/P.h"'
  put top frame/F.h '#include "app/MainU.h"'
  put xls data/D.cpp '#include "xls/XlsWriter.h"'
  put net net/Http.cpp '#include "data/DBM.h"'
  put stray misc/M.cpp '#include "base/Seam.h"'
  put unknown base/B.cpp '#include "gadgets/G.h"'
  # Units inside a folder: layered passes, a cycle fails, directly or through others.
  put layered data/DbConnection.h '#pragma once\n#include "data/Provider.h"'
  put layered data/DbConnection.cpp '#include "data/DbConnection.h"\n#include "data/ServerErrors.h"\n#include "x.moc"'
  put layered data/ServerErrors.h '#pragma once\n#include "data/Provider.h"'
  put layered data/Provider.h '#pragma once'
  put layered xls/Ole2Storage.cpp '#include "Ole2Storage.h"\n#include "xls/WriteFailure.h"'
  put layered xls/Ole2Storage.h '#pragma once'
  put layered xls/WriteFailure.h '#pragma once'
  put pair data/ServerErrors.h '#pragma once\n#include "data/DbConnection.h"'
  put pair data/DbConnection.h '#pragma once'
  put pair data/DbConnection.cpp '#include "data/DbConnection.h"\n#include "data/ServerErrors.h"'
  put ring xls/A.cpp '#include "xls/B.h"'
  put ring xls/B.h '#pragma once\n#include "xls/C.h"'
  put ring xls/C.cpp '#include "xls/A.h"'
  put ring xls/A.h '#pragma once'
  put ring xls/C.h '#pragma once'
  put local frame/G.cpp '#include "W.h"'
  put local frame/G.h '#pragma once'
  put local frame/W.cpp '#include "G.h"'
  put local frame/W.h '#pragma once'
  # The allowance: a listed arrow is let through; one that is gone fails.
  put allowed frame/DataGrid.cpp '#include "frame/DataGridWidgets.h"'
  put allowed frame/DataGrid.h '#pragma once'
  put allowed frame/DataGridWidgets.cpp '#include "frame/DataGrid.h"'
  put allowed frame/DataGridWidgets.h '#pragma once'
  put stale frame/DataGrid.cpp '#include "frame/DataGridWidgets.h"'
  put stale frame/DataGridWidgets.h '#pragma once'
  local trees=(good up side side2 top xls net stray unknown layered pair ring local allowed stale)
  local tree want
  for tree in "${trees[@]}"; do
    want=fail
    [[ "$tree" == good || "$tree" == layered || "$tree" == allowed ]] && want=pass
    local allowed_arrows=()
    [[ "$tree" == allowed || "$tree" == stale ]] && allowed_arrows=("frame/DataGridWidgets frame/DataGrid")
    if out="$(check "$tmp/$tree/src" 2>&1)"; then got=pass; else got=fail; fi
    if [[ "$got" == "$want" ]]; then
      echo "ok   $tree: $want  ${out%%$'\n'*}"
    else
      echo "FAIL $tree: wanted $want, got $got  $out"
      failed=$((failed + 1))
    fi
  done
  echo "$((${#trees[@]} - failed)) passed, $failed failed"
  return "$failed"
}

case "${1:-}" in
  --self-test) self_test ;;
  "") echo "usage: check_layering.sh <source root> | --self-test" >&2; exit 2 ;;
  *) check "$(cd "$1" && pwd)/src" ;;
esac
