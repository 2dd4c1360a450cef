#!/usr/bin/env bash
# Loads into Lomar's invoice list with accessibility off (A) and on (B), A B A B: B runs in a
# session bus of its own with the accessibility bus (at-spi2-core's at-spi-bus-launcher) enabled
# and a screen reader listening on it (bench_screen_reader); both on the X server of Xvfb.
#   bench_grid_access.sh BUILD_DIR [PAIRS] [ROWS...]     (defaults 3 pairs of 2000 100000)
set -euo pipefail
build="$(cd "${1:?build folder}" && pwd)"; shift
pairs="${1:-3}"; [[ $# -gt 0 ]] && shift
rows=("$@"); [[ ${#rows[@]} -gt 0 ]] || rows=(2000 100000)
launcher=/usr/libexec/at-spi-bus-launcher
[[ -x "$launcher" ]] || { echo "at-spi2-core is not installed" >&2; exit 2; }
tmp="$(mktemp -d)"
display=":$(( 90 + RANDOM % 400 ))"
Xvfb "$display" -screen 0 1600x1200x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null; rm -rf "$tmp"' EXIT
sleep 1
export DISPLAY="$display" QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR="$tmp"

# Inside the session bus of the B side.
cat > "$tmp/with-reader.sh" <<INNER
#!/usr/bin/env bash
"$launcher" --launch-immediately >/dev/null 2>&1 & bus=\$!
for _ in \$(seq 50); do
  dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.freedesktop.DBus.Properties.Set \
    string:org.a11y.Status string:IsEnabled variant:boolean:true >/dev/null 2>&1 && break
  sleep 0.1
done
"$build/bench/bench_screen_reader" > "$tmp/reader.log" & reader=\$!
for _ in \$(seq 50); do grep -q listening "$tmp/reader.log" 2>/dev/null && break; sleep 0.1; done
QT_ACCESSIBILITY=1 "\$@"; rc=\$?
kill \$reader; wait \$reader; kill \$bus 2>/dev/null
grep heard "$tmp/reader.log" >&2
exit \$rc
INNER
chmod +x "$tmp/with-reader.sh"

run() {  # off|on -> "rows ms" lines
  if [[ "$1" == on ]]; then
    dbus-run-session -- "$tmp/with-reader.sh" "$build/bench/bench_grid_access" "${rows[@]}" 2>"$tmp/err"
  else
    env -u DBUS_SESSION_BUS_ADDRESS "$build/bench/bench_grid_access" "${rows[@]}" 2>"$tmp/err"
  fi | tee -a "$tmp/all" | awk -v side="$1" '/^accessibility/ {print "  " side ": " $0 > "/dev/stderr"} /^load/ {print $2, $4}'
  grep -h "heard" "$tmp/err" | sed 's/^/    /' >&2 || true
}
for p in $(seq "$pairs"); do
  run off > "$tmp/a$p"; run on > "$tmp/b$p"
done
echo "load into Lomar's list, ms to the painted grid (pairs A = accessibility off, B = on):"
for n in "${rows[@]}"; do
  ratios=(); line=""
  for p in $(seq "$pairs"); do
    a=$(awk -v n="$n" '$1 == n {print $2}' "$tmp/a$p"); b=$(awk -v n="$n" '$1 == n {print $2}' "$tmp/b$p")
    line+=" $a/$b"; ratios+=("$(awk -v a="$a" -v b="$b" 'BEGIN {printf "%.2f", b / a}')")
  done
  median=$(printf '%s\n' "${ratios[@]}" | sort -n | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}')
  printf '  %7d rows: A/B%s; ratio B/A median %s (goal at most 1.5)\n' "$n" "$line" "$median"
done
