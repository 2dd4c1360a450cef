#!/usr/bin/env bash
# Starts the real zel beside a Settings.ini with a bad value, under Xvfb: it must show its
# message and, while the message is open, the login dialog, and stay alive.
set -euo pipefail
zel="$1"
work="$(mktemp -d)"
trap 'kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; [[ -n "${xvfb:-}" ]] && kill "$xvfb" 2>/dev/null; rm -rf "$work"' EXIT

# A copy of its own: the profiles and Settings.ini are read beside the executable.
mkdir "$work/bin"
cp "$zel" "$work/bin/zel"
printf '[ZEL]\nCONNECT_TIMEOUT_S=abc\nERP_PROVIDER=MySQL\n' > "$work/bin/Settings.ini"

for n in $(seq 141 190); do [[ -e "/tmp/.X11-unix/X$n" || -e "/tmp/.X$n-lock" ]] || { display=":$n"; break; }; done
Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb=$!
for _ in $(seq 100); do xdpyinfo -display "$display" >/dev/null 2>&1 && break; sleep 0.05; done

HOME="$work" DISPLAY="$display" QT_QPA_PLATFORM=xcb "$work/bin/zel" >"$work/zel.log" 2>&1 &
pid=$!
for _ in $(seq 200); do
  kill -0 "$pid" 2>/dev/null || { wait "$pid" && rc=0 || rc=$?; echo "zel ended early (exit $rc):"; cat "$work/zel.log"; exit 1; }
  tree="$(xwininfo -display "$display" -root -tree 2>/dev/null || true)"
  if grep -qF 'เข้าสู่ระบบ' <<<"$tree"; then
    sleep 1  # the start-up timer has fired inside the message's loop; still alive?
    kill -0 "$pid" 2>/dev/null || { echo "zel ended after the login dialog appeared"; cat "$work/zel.log"; exit 1; }
    echo "message and login dialog shown, program alive"
    exit 0
  fi
  sleep 0.05
done
echo "no login dialog within 10 s"; xwininfo -display "$display" -root -tree; cat "$work/zel.log"
exit 1
