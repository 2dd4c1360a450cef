#!/usr/bin/env bash
# A private MariaDB server for the tests and the sandbox: its own data folder,
# a free loopback port, lower_case_table_names=1 and utf8mb4. Never the system's server.
#   mariadb-private.sh start DIR      start (creating DIR on first use); DIR/port, DIR/socket, DIR/user, DIR/password tell how to reach it
#   mariadb-private.sh stop DIR       stop it
#   mariadb-private.sh sql DIR [ARGS] run the mariadb client as the server's admin, e.g. < file.sql
# The server speaks TLS with certificates made on first start under DIR/tls (never committed):
# ca.pem (the CA that signed server.pem for 127.0.0.1 and localhost), other-ca.pem (a CA that
# signed nothing of the server's), server.sha256 (the certificate's fingerprint), and
# valid.pem, wrong-name.pem, expired.pem to copy over server.pem before a FLUSH SSL.
# ZEL_DB_BUFFER_POOL (default 256M) sets innodb_buffer_pool_size at start: the benchmarks give it
# room for their whole data set, as a production ERP server holds its working set in memory.
set -euo pipefail
cmd="${1:?start|stop|sql}"; dir="${2:?folder}"; shift 2
mkdir -p "$dir"; dir="$(cd "$dir" && pwd)"

client() {
  mariadb --no-defaults --socket="$(cat "$dir/socket")" -uroot --default-character-set=utf8mb4 "$@"
}

# A CA and a server certificate for 127.0.0.1/localhost, made once per folder.
make_tls() {
  local t="$dir/tls"
  [[ -f "$t/server.pem" ]] && return 0
  mkdir -p "$t"
  ( cd "$t"
    openssl req -x509 -newkey rsa:2048 -nodes -keyout ca.key -out ca.pem -days 3650 -subj "/CN=Zel test CA"
    openssl req -newkey rsa:2048 -nodes -keyout server.key -out server.csr -subj "/CN=127.0.0.1"
    printf 'subjectAltName=IP:127.0.0.1,DNS:localhost\n' > server.ext
    openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial -out server.pem -days 3650 -extfile server.ext
    # Stand-ins the TLS tests put in place (FLUSH SSL): a certificate for another name, and
    # one that expires the moment it is made; both signed by the same CA, both on server.key.
    printf 'subjectAltName=DNS:exchange.invalid\n' > wrong-name.ext
    openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial -out wrong-name.pem -days 3650 -extfile wrong-name.ext
    openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial -out expired.pem -days 0 -extfile server.ext
    cp server.pem valid.pem
    openssl req -x509 -newkey rsa:2048 -nodes -keyout other-ca.key -out other-ca.pem -days 3650 -subj "/CN=Another CA"
    openssl x509 -in server.pem -noout -fingerprint -sha256 | sed 's/^.*=//' > server.sha256
    chmod 600 ./*.key ) >"$dir/tls.log" 2>&1 || { cat "$dir/tls.log" >&2; return 1; }
}

running() { [[ -f "$dir/pid" ]] && kill -0 "$(cat "$dir/pid")" 2>/dev/null; }

free_port() {
  local p
  for _ in $(seq 200); do
    p=$(( 20000 + RANDOM % 40000 ))
    if ! (exec 3<>"/dev/tcp/127.0.0.1/$p") 2>/dev/null; then echo "$p"; return; fi
  done
  echo "no free port found" >&2; return 1
}

start() {
  if running; then return 0; fi
  local pool="${ZEL_DB_BUFFER_POOL:-256M}"
  [[ "$pool" =~ ^[0-9]+[KMG]?$ ]] || { echo "ZEL_DB_BUFFER_POOL: a size such as 256M or 2G, not '$pool'" >&2; return 2; }
  local sockdir user_opt=()
  # Unix socket paths are short; keep the socket in /tmp whatever the folder's length.
  sockdir="$(mktemp -d /tmp/zeldb.XXXXXX)"
  echo "$sockdir/mysqld.sock" > "$dir/socket"
  [[ "$(id -u)" -eq 0 ]] && user_opt=(--user=root)
  make_tls
  cat > "$dir/my.cnf" <<CNF
[mysqld]
datadir=$dir/data
socket=$sockdir/mysqld.sock
pid-file=$dir/pid
bind-address=127.0.0.1
lower_case_table_names=1
character-set-server=utf8mb4
collation-server=utf8mb4_unicode_ci
skip-name-resolve
innodb_buffer_pool_size=$pool
innodb_log_file_size=64M
innodb_flush_log_at_trx_commit=2
log-error=$dir/error.log
max_connections=200
ssl_ca=$dir/tls/ca.pem
ssl_cert=$dir/tls/server.pem
ssl_key=$dir/tls/server.key
CNF
  if [[ ! -d "$dir/data/mysql" ]]; then
    mariadb-install-db --defaults-file="$dir/my.cnf" "${user_opt[@]}" \
      --auth-root-authentication-method=normal --skip-test-db >"$dir/install.log" 2>&1 \
      || { cat "$dir/install.log" >&2; return 1; }
  fi
  local port tries
  for tries in 1 2 3 4 5; do
    port="$(free_port)"
    echo "$port" > "$dir/port"
    mariadbd --defaults-file="$dir/my.cnf" "${user_opt[@]}" --port="$port" </dev/null >/dev/null 2>&1 &
    for _ in $(seq 300); do
      if client -e "select 1" >/dev/null 2>&1; then break 2; fi
      kill -0 $! 2>/dev/null || break
      sleep 0.1
    done
    kill $! 2>/dev/null || true
    wait $! 2>/dev/null || true
  done
  client -e "select 1" >/dev/null 2>&1 || { tail -n 20 "$dir/error.log" >&2; return 1; }
  # An admin reachable over TCP, with a password of its own.
  if [[ ! -f "$dir/password" ]]; then
    head -c 18 /dev/urandom | base64 | tr -d '/+=' > "$dir/password"
    echo "zel_admin" > "$dir/user"
  fi
  client -e "CREATE USER IF NOT EXISTS 'zel_admin'@'127.0.0.1' IDENTIFIED BY '$(cat "$dir/password")';
             GRANT ALL PRIVILEGES ON *.* TO 'zel_admin'@'127.0.0.1' WITH GRANT OPTION;"
}

stop() {
  if running; then
    local pid; pid="$(cat "$dir/pid")"
    kill "$pid" 2>/dev/null || true
    for _ in $(seq 300); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -9 "$pid" 2>/dev/null || true
  fi
  if [[ -f "$dir/socket" ]]; then rm -rf "$(dirname "$(cat "$dir/socket")")"; fi
}

case "$cmd" in
  start) start ;;
  stop) stop ;;
  sql) client "$@" ;;
  *) echo "unknown command $cmd" >&2; exit 2 ;;
esac
