#!/usr/bin/env bash
# zel.exe from the zip under Wine on Xvfb: the login dialog in Thai, and a login as the
# sandbox user against a private MariaDB with the sample data (the access log shows it).
#   smoke_wine.sh ZIP_FOLDER WORK LINUX_BUILD
# Needs WINEPREFIX (and WINEDEBUG, WINEDLLOVERRIDES) set by scripts/test-windows.sh.
set -Eeuo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
stage="$1"; work="$2/smoke"; linux="$3"
wine=/usr/lib/wine/wine64
trap 'echo "smoke_wine: failed at: $BASH_COMMAND" >&2' ERR

rm -rf "$work" && mkdir -p "$work"
app="$work/app"
mkdir -p "$app"
zip="$(dirname "$(dirname "$stage")")/$(basename "$stage").zip"
unzip -q "$zip" -d "$work/unzipped"
mv "$work/unzipped/$(basename "$stage")"/* "$app/"

db="$work/db"
sql() { bash "$root/scripts/mariadb-private.sh" sql "$db" "$@"; }
bash "$root/scripts/testdb.sh" start "$db" "$root/tests/fixtures" >/dev/null
cleanup() {
  [[ -n "${zel_pid:-}" ]] && kill "$zel_pid" 2>/dev/null || true
  /usr/lib/wine/wineserver -k 2>/dev/null || true
  [[ -n "${xvfb:-}" ]] && kill "$xvfb" 2>/dev/null || true
  bash "$root/scripts/testdb.sh" stop "$db" >/dev/null 2>&1 || true
}
trap cleanup EXIT
port="$(cat "$db/port")"
ZEL_GEN="$linux/tools/gen_sample_data" bash "$root/scripts/load-sample-data.sh" "$db" >/dev/null
app_password="$(head -c 12 /dev/urandom | base64 | tr -d '/+=')"
demo_password="$(head -c 6 /dev/urandom | base64 | tr -d '/+=')"
sql -e "CREATE OR REPLACE USER 'zel_app'@'127.0.0.1' IDENTIFIED BY '$app_password';
        GRANT SELECT, INSERT ON zel.* TO 'zel_app'@'127.0.0.1';
        GRANT SELECT, INSERT, UPDATE, DELETE ON kr_report.* TO 'zel_app'@'127.0.0.1';
        GRANT SELECT ON zel63.* TO 'zel_app'@'127.0.0.1';
        GRANT SELECT ON tarnbeck63.* TO 'zel_app'@'127.0.0.1';
        DELETE FROM zel.users WHERE username = 'demo';
        INSERT INTO zel.users (username, fullname, password, role, status, email, created_at)
          VALUES ('demo', 'ผู้ใช้ทดลอง Velbrook', '$demo_password', 'user', 'active', 'demo@velbrook.test', NOW());"
for p in Zel:zel Dovel:zel63 Tarnbeck:tarnbeck63; do
  printf '[SECURITY]\r\nDB_SERVER=127.0.0.1\r\nDB_NAME=%s\r\nUSERNAME=zel_app\r\nPASSWORD=%s\r\nDB_PORT=%s\r\n' \
    "${p#*:}" "$app_password" "$port" > "$app/${p%%:*}.ini"
done
printf '[ZEL]\r\nKR_SERVER=127.0.0.1\r\nKR_PORT=%s\r\nKR_USERNAME=zel_app\r\nKR_PASSWORD=%s\r\nERP_PROVIDER=MySQL\r\n' \
  "$port" "$app_password" > "$app/Settings.ini"

for n in $(seq 150 199); do [[ -e "/tmp/.X11-unix/X$n" || -e "/tmp/.X$n-lock" ]] || { display=":$n"; break; }; done
Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb=$!
export DISPLAY="$display"
for _ in $(seq 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done

shot() { convert x:root "$work/$1.png" 2>/dev/null || true; }
# Waits up to $2 seconds for a window whose title matches $1; prints its id.
wait_window() {
  local id
  for _ in $(seq $(( $2 * 4 ))); do
    id="$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1 || true)"
    [[ -n "$id" ]] && { echo "$id"; return 0; }
    kill -0 "$zel_pid" 2>/dev/null || { echo "zel.exe ended early" >&2; return 1; }
    sleep 0.25
  done
  echo "no window \"$1\" within $2 s" >&2
  shot "no-window"
  return 1
}

(cd "$app" && exec "$wine" "$app/zel.exe") >"$work/zel.log" 2>&1 &
zel_pid=$!

login="$(wait_window 'เข้าสู่ระบบ' 90)"
echo "login dialog in Thai shown (window $login)"
shot login
xdotool windowactivate --sync "$login" 2>/dev/null || xdotool windowfocus --sync "$login"
sleep 1
xdotool type --delay 60 demo
xdotool key Tab
xdotool type --delay 60 "$demo_password"
xdotool key Return
for _ in $(seq 60); do
  n="$(sql -N -e "SELECT COUNT(*) FROM zel.access_log WHERE access_username = 'demo' AND access_module = 'Login'")"
  [[ "$n" -ge 1 ]] && break
  sleep 0.5
done
[[ "$n" -ge 1 ]] || { shot login-failed; echo "no login recorded for demo"; exit 1; }
echo "logged in as demo (access_log has the login)"
shot main
