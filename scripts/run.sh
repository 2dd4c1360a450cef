#!/usr/bin/env bash
# Installs what is missing, builds, and runs zel against the local sandbox.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$root/scripts/setup.sh"
bash "$root/scripts/build.sh"
exec bash "$root/scripts/sandbox.sh"
