#!/usr/bin/env bash
# zel.exe from the zip under Wine on Xvfb: the login dialog in Thai, a login as the sandbox
# user against a private MariaDB with the sample data (the access log shows it), then the
# stock report searched over item codes 0 to 9 and exported to .xls, which FreeXL reads here,
# and to .xlsx, which openpyxl reads here, and last the program ends when its windows are closed.
# Keys only: xdotool's clicks do not reach Wine's windows on a bare Xvfb here.
#   smoke_wine.sh ZIP_FOLDER WORK LINUX_BUILD
# Needs WINEPREFIX (and WINEDEBUG, WINEDLLOVERRIDES) set by scripts/test-windows.sh.
set -Eeuo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
stage="$1"; work="$2/smoke"; linux="$3"
wine=/usr/lib/wine/wine64
. "$root/tests/windows/wine_gui.sh"
trap 'echo "smoke_wine: failed at: $BASH_COMMAND" >&2' ERR

rm -rf "$work" && mkdir -p "$work"
app="$work/app"
mkdir -p "$app"
zip="$(dirname "$(dirname "$stage")")/$(basename "$stage").zip"
unzip -q "$zip" -d "$work/unzipped"
mv "$work/unzipped/$(basename "$stage")"/* "$app/"

db="$work/db"
bash "$root/scripts/testdb.sh" start "$db" "$root/tests/fixtures" >/dev/null
cleanup() {
  [[ -n "${zel_pid:-}" ]] && kill "$zel_pid" 2>/dev/null || true
  /usr/lib/wine/wineserver -k 2>/dev/null || true
  [[ -n "${gui_xvfb:-}" ]] && kill "$gui_xvfb" 2>/dev/null || true
  bash "$root/scripts/testdb.sh" stop "$db" >/dev/null 2>&1 || true
}
trap cleanup EXIT
ZEL_GEN="$linux/tools/gen_sample_data" bash "$root/scripts/load-sample-data.sh" "$db" >/dev/null
gui_users "$db"
sql() { gui_sql "$@"; }
shot() { gui_shot "$@"; }
wait_window() { gui_wait_window "$@"; }
gui_profiles "$app"

# Presses KEY in the report until the save dialog is there (up to a minute); leaves the
# focus in it.
save_dialog() {
  local id=""
  for _ in $(seq 1 30); do
    xdotool windowfocus --sync "$report" 2>/dev/null || true
    xdotool key "$1"
    id="$(gui_find_window '^บันทึกเป็น$' 2)" && break
  done
  [[ -n "$id" ]] || { shot no-save-dialog; echo "no save dialog after $1"; exit 1; }
  xdotool windowfocus --sync "$id" 2>/dev/null || true
  echo "save dialog open after $1 (window $id)"
}
gui_display

(cd "$app" && exec "$wine" "$app/zel.exe") >"$work/zel.log" 2>&1 &
zel_pid=$!

gui_login
shot main

# The stock report, from the reports menu: Tab from the first ribbon button to the third,
# Space opens its menu, Up wraps to its last entry.
main="$(wait_window 'ZEL Build' 30)"
xdotool windowactivate --sync "$main" 2>/dev/null || xdotool windowfocus --sync "$main"
xdotool key Tab; xdotool key Tab; xdotool key space
sleep 0.5
xdotool key Up; xdotool key Return
report="$(wait_window '^ReportBalanceForm$' 60)"
echo "stock report open (window $report)"
xdotool windowfocus --sync "$report" 2>/dev/null || true
sleep 1

# The window's Tab order from its first stop: the two dates, the two code boxes, then the
# Velbrook search.
xdotool key Tab; xdotool key Tab; xdotool type --delay 60 0
xdotool key Tab; xdotool type --delay 60 9
xdotool key Tab; xdotool key space

# Every sample item with a code from 0 to 9, as the server holds it.
expected="$work/expected.txt"
sql -N -e "SELECT Code, Name1 FROM zel63.bcitem WHERE Code >= '0' AND Code <= '9'" | LC_ALL=C sort >"$expected"
items="$(wc -l <"$expected")"
[[ "$items" -ge 1 ]] || { echo "the sample data has no items with codes 0 to 9"; exit 1; }

# Export until the workbook holds the search's rows (the search runs on a worker; the
# window shows its rows when it ends). Ctrl+S is Export Excel; while the search runs the
# button takes no key, so the key goes again until the save dialog is there. Each export
# goes to a file of its own.
got="$work/got.txt"
for attempt in $(seq 1 20); do
  file="$app/stock$attempt.xls"
  save_dialog ctrl+s
  xdotool key ctrl+a
  xdotool type --delay 30 "Z:${file//\//\\}"
  xdotool key Return
  for _ in $(seq 120); do
    [[ -s "$file" ]] && break
    sleep 0.25
  done
  [[ -s "$file" ]] || { shot export-failed; echo "no workbook written at $file"; exit 1; }
  # The program writes beside the name and replaces it when whole: what is there is complete.
  "$linux/tests/xls_cases" dump "$file" >"$work/dump.txt" || { echo "FreeXL cannot read $file"; exit 1; }
  tail -n +3 "$work/dump.txt" | awk -F'|' '{ sub(/^T:/, "", $1); sub(/^T:/, "", $2); print $1 "\t" $2 }' \
    | LC_ALL=C sort >"$got"
  [[ "$(wc -l <"$got")" -ge "$items" ]] && break
  sleep 1
  xdotool windowfocus --sync "$report" 2>/dev/null || true
done
head -n 2 "$work/dump.txt" | cut -c1-160
sed -n 2p "$work/dump.txt" | grep -q '^T:รหัส|T:รายการ|' || { echo "the workbook's header is not the report's"; exit 1; }
if ! diff -u "$expected" "$got" >"$work/diff.txt"; then
  echo "the exported rows are not the sample items with codes 0 to 9:"; head -n 20 "$work/diff.txt"; exit 1
fi
echo "stock report searched and exported under Wine: $items items, read back by FreeXL on Linux"

# Export Excel (.xlsx), Ctrl+Shift+S: the dialog opens on the .xlsx type; the same rows,
# read back by openpyxl here, with the header frozen and filtered.
xlsx="$app/stock.xlsx"
save_dialog ctrl+shift+s
xdotool key ctrl+a
xdotool type --delay 30 "Z:${xlsx//\//\\}"
xdotool key Return
for _ in $(seq 120); do
  [[ -s "$xlsx" ]] && break
  sleep 0.25
done
[[ -s "$xlsx" ]] || { shot xlsx-failed; echo "no .xlsx written at $xlsx"; exit 1; }
/usr/bin/python3 "$root/tests/frame/xlsx_read.py" "$xlsx" >"$work/xlsx.json" || { echo "openpyxl cannot read $xlsx"; exit 1; }
/usr/bin/python3 - "$work/xlsx.json" "$work/xlsx-got.txt" <<'PY'
import json, sys
sheet = json.load(open(sys.argv[1]))["sheets"][0]
rows = sheet["rows"]
assert rows[0][0][1] == "รหัส" and rows[0][1][1] == "รายการ", rows[0][:2]
assert sheet["freeze"] == "A2", sheet["freeze"]
assert sheet["filter"].startswith("A1:"), sheet["filter"]
with open(sys.argv[2], "w") as out:
    for r in rows[1:]:
        if r and r[0] and r[0][0] == "s" and r[1]:
            out.write(f"{r[0][1]}\t{r[1][1]}\n")
PY
LC_ALL=C sort -o "$work/xlsx-got.txt" "$work/xlsx-got.txt"
if ! diff -u "$expected" "$work/xlsx-got.txt" >"$work/xlsx-diff.txt"; then
  echo "the .xlsx rows are not the sample items with codes 0 to 9:"; head -n 20 "$work/xlsx-diff.txt"; exit 1
fi
echo "exported to .xlsx under Wine: $items items, header frozen and filtered, read back by openpyxl on Linux"

# Closing the report and then the main window ends the program (its workers stop).
xdotool windowfocus --sync "$report" 2>/dev/null || true
xdotool key alt+F4
sleep 1
xdotool windowfocus --sync "$main" 2>/dev/null || true
xdotool key alt+F4
for _ in $(seq 120); do
  kill -0 "$zel_pid" 2>/dev/null || break
  sleep 0.25
done
if kill -0 "$zel_pid" 2>/dev/null; then shot not-ended; echo "zel.exe did not end when its windows were closed"; exit 1; fi
zel_pid=""
echo "zel.exe ended when its windows were closed"
