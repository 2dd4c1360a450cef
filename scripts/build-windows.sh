#!/usr/bin/env bash
# Cross-builds zel.exe for 64-bit Windows and packs build-windows/Zel-<version>-win64.zip.
# The first run builds the toolchain into a cache outside the checkout (see scripts/windows/).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
. "$root/scripts/windows/toolchain.sh"
win_toolchain
