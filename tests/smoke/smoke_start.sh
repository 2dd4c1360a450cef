#!/usr/bin/env bash
# Starts the real zel under Xvfb and waits for the login dialog over the main window.
set -euo pipefail
zel="$1"
work="$(mktemp -d)"
trap 'kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; [[ -n "${xvfb:-}" ]] && kill "$xvfb" 2>/dev/null; rm -rf "$work"' EXIT

for n in $(seq 90 140); do [[ -e "/tmp/.X11-unix/X$n" || -e "/tmp/.X$n-lock" ]] || { display=":$n"; break; }; done
Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb=$!
for _ in $(seq 100); do xdpyinfo -display "$display" >/dev/null 2>&1 && break; sleep 0.05; done

HOME="$work" DISPLAY="$display" QT_QPA_PLATFORM=xcb "$zel" >"$work/zel.log" 2>&1 &
pid=$!
for _ in $(seq 200); do
  tree="$(xwininfo -display "$display" -root -tree 2>/dev/null || true)"
  if grep -q 'ZEL Build(63.8.26.1)' <<<"$tree" && grep -qF 'เข้าสู่ระบบ' <<<"$tree"; then
    # The login dialog must be a mapped window of its own, over the main one.
    login_id="$(grep -F 'เข้าสู่ระบบ' <<<"$tree" | awk '{print $1}' | head -n1)"
    state="$(xwininfo -display "$display" -id "$login_id" | awk -F': ' '/Map State/ {print $2}')"
    if [[ "$state" == "IsViewable" ]]; then
      echo "login dialog shown over the main window"
      exit 0
    fi
  fi
  kill -0 "$pid" 2>/dev/null || { echo "zel ended early:"; cat "$work/zel.log"; exit 1; }
  sleep 0.05
done
echo "no login dialog within 10 s"; xwininfo -display "$display" -root -tree; cat "$work/zel.log"
exit 1
