#!/usr/bin/env bash
# A chat send against a server whose answer never ends: peak memory and wait of each send.
#   bench_chat_endless.sh BUILD_DIR [TIMEOUT_MS]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$(cd "${1:?build folder}" && pwd)"; timeout_ms="${2:-3000}"
dir="$(mktemp -d /tmp/zel-bench.XXXXXX)"
trap 'bash "$root/scripts/mariadb-private.sh" stop "$dir"; rm -rf "$dir"' EXIT
bash "$root/scripts/mariadb-private.sh" start "$dir"
for f in "$root"/tests/fixtures/*.sql; do bash "$root/scripts/mariadb-private.sh" sql "$dir" < "$f"; done
port="$(cat "$dir/port")"; user="$(cat "$dir/user")"; pass="$(cat "$dir/password")"
for mode in flood drip; do
  for service in line slack; do
    # A cap on the address space, so a send that keeps everything cannot take the machine with it.
    ( ulimit -v 12000000; "$build/bench/bench_chat_endless" 127.0.0.1 "$port" "$user" "$pass" "$service" "$timeout_ms" "$mode" ) \
      || echo "$service: the program ended with status $?"
  done
done
