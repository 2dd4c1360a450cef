#!/usr/bin/env bash
# Start-up of zel to the login dialog shown: median of N runs under Xvfb, and the resident
# memory of the process at that moment.   bench_startup.sh path/to/zel [runs]
set -euo pipefail
zel="${1:?path to zel}"; runs="${2:-10}"
work="$(mktemp -d)"
for n in $(seq 150 200); do [[ -e "/tmp/.X11-unix/X$n" || -e "/tmp/.X$n-lock" ]] || { display=":$n"; break; }; done
Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null; rm -rf "$work"' EXIT
for _ in $(seq 100); do xdpyinfo -display "$display" >/dev/null 2>&1 && break; sleep 0.05; done

times=(); rss=()
for i in $(seq "$runs"); do
  start=$(date +%s%N)
  HOME="$work" DISPLAY="$display" QT_QPA_PLATFORM=xcb "$zel" >/dev/null 2>&1 &
  pid=$!
  while :; do
    id="$(xwininfo -display "$display" -root -tree 2>/dev/null | grep -F 'เข้าสู่ระบบ' | awk '{print $1}' | head -n1 || true)"
    if [[ -n "$id" ]] && xwininfo -display "$display" -id "$id" 2>/dev/null | grep -q IsViewable; then break; fi
    sleep 0.005
  done
  end=$(date +%s%N)
  times+=($(( (end - start) / 1000000 )))
  rss+=($(awk '/VmRSS/ {print $2}' "/proc/$pid/status"))
  kill "$pid"; wait "$pid" 2>/dev/null || true
done
median() { printf '%s\n' "$@" | sort -n | awk '{a[NR]=$1} END {print (NR%2 ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2)}'; }
echo "start-up to login dialog: median $(median "${times[@]}") ms over $runs runs (all: ${times[*]} ms; includes the 500 ms timer)"
echo "resident memory at the login dialog: median $(( $(median "${rss[@]}") / 1024 )) MB"
