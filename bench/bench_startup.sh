#!/usr/bin/env bash
# Start-up of zel to the login dialog shown, paired run by run (alternating) with a bare Qt
# program that waits on the same 500 ms timer and shows a dialog of the same title: medians of
# N runs each under Xvfb, the resident memory of each process at that moment, and the load.
#   bench_startup.sh path/to/zel [runs] [path/to/bench_bare_startup]
# The bare program defaults to bench/bench_bare_startup of the build zel is in (BUILD/bin/zel).
set -euo pipefail
zel="${1:?path to zel}"; runs="${2:-10}"
bare="${3:-$(dirname "$zel")/../bench/bench_bare_startup}"
[[ -x "$bare" ]] || { echo "no bare program at $bare (build the benches)" >&2; exit 1; }
work="$(mktemp -d)"
for n in $(seq 150 200); do [[ -e "/tmp/.X11-unix/X$n" || -e "/tmp/.X$n-lock" ]] || { display=":$n"; break; }; done
Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null; rm -rf "$work"' EXIT
for _ in $(seq 100); do xdpyinfo -display "$display" >/dev/null 2>&1 && break; sleep 0.05; done

# One run of a program: its milliseconds to the dialog shown and its resident kB then.
once() {
  local start end pid id
  start=$(date +%s%N)
  HOME="$work" DISPLAY="$display" QT_QPA_PLATFORM=xcb "$1" >/dev/null 2>&1 &
  pid=$!
  while :; do
    id="$(xwininfo -display "$display" -root -tree 2>/dev/null | grep -F 'เข้าสู่ระบบ' | awk '{print $1}' | head -n1 || true)"
    if [[ -n "$id" ]] && xwininfo -display "$display" -id "$id" 2>/dev/null | grep -q IsViewable; then break; fi
    sleep 0.005
  done
  end=$(date +%s%N)
  echo "$(( (end - start) / 1000000 )) $(awk '/VmRSS/ {print $2}' "/proc/$pid/status")"
  kill "$pid"; wait "$pid" 2>/dev/null || true
}

ztimes=(); zrss=(); btimes=(); brss=()
load_before="$(cut -d' ' -f1-3 /proc/loadavg)"
for i in $(seq "$runs"); do
  # Alternate which goes first, so neither always runs on a warmer cache.
  if (( i % 2 )); then order=(zel bare); else order=(bare zel); fi
  for who in "${order[@]}"; do
    if [[ $who == zel ]]; then read -r t r < <(once "$zel"); ztimes+=("$t"); zrss+=("$r")
    else read -r t r < <(once "$bare"); btimes+=("$t"); brss+=("$r"); fi
  done
done
load_after="$(cut -d' ' -f1-3 /proc/loadavg)"
median() { printf '%s\n' "$@" | sort -n | awk '{a[NR]=$1} END {print (NR%2 ? a[(NR+1)/2] : int((a[NR/2]+a[NR/2+1])/2))}'; }
zt=$(median "${ztimes[@]}"); bt=$(median "${btimes[@]}")
echo "load (1/5/15 min): before $load_before, after $load_after; $(nproc) cores"
echo "zel to login dialog:  median $zt ms over $runs runs (all: ${ztimes[*]} ms; includes the 500 ms timer)"
echo "bare Qt to its dialog: median $bt ms over $runs runs (all: ${btimes[*]} ms; includes the 500 ms timer)"
echo "zel after the bare program: $(( zt - bt )) ms"
echo "resident memory at the dialog: zel $(( $(median "${zrss[@]}") / 1024 )) MB, bare $(( $(median "${brss[@]}") / 1024 )) MB"
