#!/usr/bin/env bash
# Configures and builds into build/ (or $ZEL_BUILD_DIR). Arguments go to the configure step
# (the test command passes -DBUILD_TESTING=ON -DZEL_WERROR=ON).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${ZEL_BUILD_DIR:-$root/build}"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE="${ZEL_BUILD_TYPE:-RelWithDebInfo}" "$@" >/dev/null
cmake --build "$build" --parallel "${ZEL_JOBS:-$(nproc)}"
