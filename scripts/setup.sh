#!/usr/bin/env bash
# Installs the Debian packages listed in scripts/packages.txt that are not installed yet,
# and the npm packages of tests/tsql/. Safe to run again: it does nothing when everything is there.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
missing=()
while read -r pkg; do
  [[ -z "$pkg" || "$pkg" == \#* ]] && continue
  status="$(dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null || true)"
  [[ "$status" == "install ok installed" ]] || missing+=("$pkg")
done < "$here/packages.txt"
if [[ ${#missing[@]} -gt 0 ]]; then
  sudo=""
  [[ "$(id -u)" -ne 0 ]] && sudo="sudo"
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq
  $sudo apt-get install -y -qq "${missing[@]}"
fi

# The T-SQL grammar for the ERP statement check, from the committed lock file, with the
# machine's node and npm. Installed again only when the lock file is newer.
tsql="$here/../tests/tsql"
if [[ ! -d "$tsql/node_modules" || "$tsql/package-lock.json" -nt "$tsql/node_modules" ]]; then
  if command -v node >/dev/null && command -v npm >/dev/null; then
    (cd "$tsql" && npm ci --no-audit --no-fund --loglevel=error)
    touch "$tsql/node_modules"
  else
    echo "node and npm not found: the T-SQL check of the ERP statements will fail" >&2
  fi
fi
