#!/usr/bin/env bash
# Loads generated sample data into the private server of DIR (see mariadb-private.sh).
#   load-sample-data.sh DIR [generator arguments, e.g. --items 20000 --lines 1000000]
# The generator is $ZEL_GEN, or else gen_sample_data of the build folder; nothing is built here.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/.." && pwd)"
dir="${1:?usage: load-sample-data.sh DIR [generator arguments]}"; shift
gen="${ZEL_GEN:-${ZEL_BUILD_DIR:-$root/build}/tools/gen_sample_data}"
if [[ ! -x "$gen" ]]; then
  echo "sample-data generator not found at $gen: build first (scripts/build.sh) or set ZEL_GEN" >&2
  exit 1
fi
"$gen" "$@" | bash "$here/mariadb-private.sh" sql "$dir"
