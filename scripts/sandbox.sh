#!/usr/bin/env bash
# A local sandbox: a private MariaDB under .sandbox/ with the exchange databases and the
# ERP stand-in filled with sample data, a loopback sink for LINE and Slack, the three
# profiles and Settings.ini beside the executable. Then it runs zel.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${ZEL_BUILD_DIR:-$root/build}"
sandbox="$root/.sandbox"
db="$sandbox/db"
bin="$build/bin"
mkdir -p "$sandbox"

bash "$root/scripts/mariadb-private.sh" start "$db"
sql() { bash "$root/scripts/mariadb-private.sh" sql "$db" "$@"; }
port="$(cat "$db/port")"

# The sink answers LINE and Slack and records what they were sent.
sink_port=$(( port + 1 ))
sink_log="$sandbox/notifications.log"
"$build/tools/zel_http_sink" --port "$sink_port" --log "$sink_log" >"$sandbox/sink.out" 2>&1 &
sink_pid=$!
trap 'kill "$sink_pid" 2>/dev/null || true' EXIT

if [[ ! -f "$sandbox/loaded" ]]; then
  for f in "$root"/tests/fixtures/*.sql; do sql < "$f"; done
  ZEL_GEN="$build/tools/gen_sample_data" bash "$root/scripts/load-sample-data.sh" "$db" \
    --slack-url "http://127.0.0.1:$sink_port/slack/webhook"
  head -c 12 /dev/urandom | base64 | tr -d '/+=' > "$sandbox/app-password"
  head -c 6 /dev/urandom | base64 | tr -d '/+=' > "$sandbox/demo-password"
  touch "$sandbox/loaded"
fi
app_password="$(cat "$sandbox/app-password")"
demo_password="$(cat "$sandbox/demo-password")"
# The program's own account: what it needs, no more.
sql -e "CREATE OR REPLACE USER 'zel_app'@'127.0.0.1' IDENTIFIED BY '$app_password';
        GRANT SELECT, INSERT ON zel.* TO 'zel_app'@'127.0.0.1';
        GRANT SELECT, INSERT, UPDATE, DELETE ON kr_report.* TO 'zel_app'@'127.0.0.1';
        GRANT SELECT, INSERT, UPDATE, DELETE ON vozuzudiru.* TO 'zel_app'@'127.0.0.1';
        GRANT SELECT ON zel63.* TO 'zel_app'@'127.0.0.1';
        GRANT SELECT ON tarnbeck63.* TO 'zel_app'@'127.0.0.1';
        DELETE FROM zel.users WHERE username = 'demo';
        INSERT INTO zel.users (username, fullname, password, role, status, email, created_at)
          VALUES ('demo', 'ผู้ใช้ทดลอง Velbrook', '$demo_password', 'user', 'active', 'demo@velbrook.test', NOW());
        UPDATE kr_report.slack_token SET bot_url = 'http://127.0.0.1:$sink_port/slack/webhook' WHERE bot_name = 'VelbrookBot';"

profile() {  # file database
  cat > "$bin/$1" <<INI
[SECURITY]
DB_SERVER=127.0.0.1
DB_NAME=$2
USERNAME=zel_app
PASSWORD=$app_password
DB_PORT=$port
INI
}
# Written once: the program protects the password when a profile is saved from its dialog.
# The server takes a free port at each start: a kept profile gets the new one.
keep_profile() {  # file database
  if [[ -f "$bin/$1" ]]; then sed -i "s/^DB_PORT=.*/DB_PORT=$port/" "$bin/$1"; else profile "$1" "$2"; fi
}
keep_profile Zel.ini zel
keep_profile Dovel.ini zel63
keep_profile Tarnbeck.ini tarnbeck63
# The sandbox's own keys in [ZEL]; whatever else the user put there (DATE_CALENDAR, say) stays.
set_ini_keys() {  # file section key=value...
  local file="$1" section="$2"
  shift 2
  touch "$file"
  awk -v section="$section" -v pairs="$(printf '%s\n' "$@")" '
    BEGIN { n = split(pairs, list, "\n"); for (i = 1; i <= n; i++) if (list[i] != "") {
              k = substr(list[i], 1, index(list[i], "=") - 1); keys[++count] = k; value[k] = list[i] } }
    function flush(  i) { for (i = 1; i <= count; i++) if (!(keys[i] in done)) print value[keys[i]] }
    /^[ \t]*\[/ { if (inside) flush(); inside = (toupper($0) ~ "^[ \t]*\\[" toupper(section) "\\][ \t]*\r?$"); if (inside) seen = 1; print; next }
    inside { k = $0; sub(/[ \t]*=.*/, "", k); if (k in value) { if (!(k in done)) print value[k]; done[k] = 1; next } }
    { print }
    END { if (inside) flush(); else if (!seen) { print "[" section "]"; flush() } }
  ' "$file" > "$file.new"
  mv "$file.new" "$file"
}
set_ini_keys "$bin/Settings.ini" ZEL \
  KR_SERVER=127.0.0.1 KR_PORT="$port" KR_USERNAME=zel_app KR_PASSWORD="$app_password" \
  ZEL_SERVER=127.0.0.1 DOVEL_SERVER=127.0.0.1 TARNBECK_SERVER=127.0.0.1 ERP_PROVIDER=MySQL \
  DOWNLOAD_URL="http://127.0.0.1:$sink_port/downloads/" LINE_ENDPOINT="http://127.0.0.1:$sink_port/api/notify" \
  LINE_API=messaging LINE_PUSH_ENDPOINT="http://127.0.0.1:$sink_port/v2/bot/message/push" \
  LINE_TO=Csandbox0kerrow0group
cat <<MSG

  Zel sandbox
  database     127.0.0.1:$port (data in .sandbox/db)
  log in as    demo / $demo_password
  notices      $sink_log
  stock report item codes from 0 to 9 (see README)

MSG
"$bin/zel"
