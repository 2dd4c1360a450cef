# Sourced by the GUI tests under Wine: a display of their own, waiting on windows by title, the
# sandbox user and the profiles that let zel.exe log in against a private MariaDB, the login.
# The caller sets root, work (its own folder) and, once zel.exe runs, zel_pid.

# Starts Xvfb on a free display and exports DISPLAY; gui_xvfb is its process.
gui_display() {
  local n
  for n in $(seq 150 199); do [[ -e "/tmp/.X11-unix/X$n" || -e "/tmp/.X$n-lock" ]] || { display=":$n"; break; }; done
  Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
  gui_xvfb=$!
  export DISPLAY="$display"
  for _ in $(seq 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
}

gui_shot() { xwd -root -silent >"$work/$1.xwd" 2>/dev/null || true; }

# Whether a window whose title matches $1 shows within $2 seconds; prints its id.
gui_find_window() {
  local id
  for _ in $(seq $(( $2 * 4 ))); do
    id="$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1 || true)"
    [[ -n "$id" ]] && { echo "$id"; return 0; }
    kill -0 "$zel_pid" 2>/dev/null || { echo "zel.exe ended early" >&2; return 1; }
    sleep 0.25
  done
  return 1
}

# The same, or a message and a screen shot.
gui_wait_window() {
  gui_find_window "$@" && return 0
  echo "no window \"$1\" within $2 s" >&2
  gui_shot "no-window"
  return 1
}

# The program's user (zel_app) and the sandbox user demo on the server of DB (a folder of
# scripts/testdb.sh); sets app_password, demo_password and port.
gui_sql() { bash "$root/scripts/mariadb-private.sh" sql "$gui_db" "$@"; }
gui_users() {
  gui_db="$1"
  port="$(cat "$gui_db/port")"
  app_password="$(head -c 12 /dev/urandom | base64 | tr -d '/+=')"
  demo_password="$(head -c 6 /dev/urandom | base64 | tr -d '/+=')"
  gui_sql -e "CREATE OR REPLACE USER 'zel_app'@'127.0.0.1' IDENTIFIED BY '$app_password';
        GRANT SELECT, INSERT ON zel.* TO 'zel_app'@'127.0.0.1';
        GRANT SELECT, INSERT, UPDATE, DELETE ON kr_report.* TO 'zel_app'@'127.0.0.1';
        GRANT SELECT ON zel63.* TO 'zel_app'@'127.0.0.1';
        GRANT SELECT ON tarnbeck63.* TO 'zel_app'@'127.0.0.1';
        DELETE FROM zel.users WHERE username = 'demo';
        INSERT INTO zel.users (username, fullname, password, role, status, email, created_at)
          VALUES ('demo', 'ผู้ใช้ทดลอง Velbrook', '$demo_password', 'user', 'active', 'demo@velbrook.test', NOW());"
}

# The three profiles and Settings.ini in FOLDER (beside zel.exe), as a user writes them.
gui_profiles() {
  local p
  for p in Zel:zel Dovel:zel63 Tarnbeck:tarnbeck63; do
    printf '[SECURITY]\r\nDB_SERVER=127.0.0.1\r\nDB_NAME=%s\r\nUSERNAME=zel_app\r\nPASSWORD=%s\r\nDB_PORT=%s\r\n' \
      "${p#*:}" "$app_password" "$port" > "$1/${p%%:*}.ini"
  done
  printf '[ZEL]\r\nKR_SERVER=127.0.0.1\r\nKR_PORT=%s\r\nKR_USERNAME=zel_app\r\nKR_PASSWORD=%s\r\nERP_PROVIDER=MySQL\r\n' \
    "$port" "$app_password" > "$1/Settings.ini"
}

gui_logins() { gui_sql -N -e "SELECT COUNT(*) FROM zel.access_log WHERE access_username = 'demo' AND access_module = 'Login'"; }

# Logs in as demo in the login dialog of the running zel.exe; waits for the server to record it.
gui_login() {
  local login before n
  before="$(gui_logins)"
  login="$(gui_wait_window 'เข้าสู่ระบบ' "${gui_login_wait:-90}")"
  echo "login dialog in Thai shown (window $login)"
  gui_shot login
  xdotool windowactivate --sync "$login" 2>/dev/null || xdotool windowfocus --sync "$login"
  sleep 1
  xdotool type --delay 60 demo
  xdotool key Tab
  xdotool type --delay 60 "$demo_password"
  xdotool key Return
  for _ in $(seq 60); do
    n="$(gui_logins)"
    [[ "$n" -gt "$before" ]] && break
    sleep 0.5
  done
  [[ "$n" -gt "$before" ]] || { gui_shot login-failed; echo "no login recorded for demo"; return 1; }
  echo "logged in as demo (access_log has the login)"
}
