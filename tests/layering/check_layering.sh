#!/usr/bin/env bash
# Fails when a file under src/ includes a folder above its own. The floors, lowest first:
#   base < net < data < xls < frame < {login, purchase_orders, invoice_upload, reports} < app
# The four subsystem folders share a floor and may not include each other. A folder that is
# in no floor fails too, so that a new one gets its place here on purpose.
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
  [[ "$bad" -eq 0 ]] && echo "$files files, no include against the layer order"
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
  local tree want
  for tree in good up side side2 top xls net stray unknown; do
    want=fail
    [[ "$tree" == good ]] && want=pass
    if out="$(check "$tmp/$tree/src" 2>&1)"; then got=pass; else got=fail; fi
    if [[ "$got" == "$want" ]]; then
      echo "ok   $tree: $want  ${out%%$'\n'*}"
    else
      echo "FAIL $tree: wanted $want, got $got  $out"
      failed=$((failed + 1))
    fi
  done
  echo "$((9 - failed)) passed, $failed failed"
  return "$failed"
}

case "${1:-}" in
  --self-test) self_test ;;
  "") echo "usage: check_layering.sh <source root> | --self-test" >&2; exit 2 ;;
  *) check "$(cd "$1" && pwd)/src" ;;
esac
