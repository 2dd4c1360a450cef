#!/usr/bin/env bash
# Checks the whole tree against .clang-format (tests/style/check_format.sh, as the suite does)
# and what changed since a base commit (default: main's merge base with HEAD) against
# .clang-tidy (needs a configured build folder with compile_commands.json). Nothing is
# rewritten; the exit status says.
#   scripts/check-style.sh [BASE] [BUILD]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
base="${1:-$(git merge-base HEAD main 2>/dev/null || git rev-parse HEAD~1)}"
build="${2:-${ZEL_BUILD_DIR:-$root/build}}"
rc=0

# clang-format comes with scripts/packages.txt (scripts/setup.sh); clang-tidy is for developers only.
if ! command -v clang-tidy >/dev/null; then
  echo "check-style: installing clang-tidy" >&2
  sudo_=(); [[ "$(id -u)" -eq 0 ]] || sudo_=(sudo)
  "${sudo_[@]}" apt-get -o DPkg::Lock::Timeout=900 install -y -qq clang-tidy >/dev/null
fi

bash "$root/tests/style/check_format.sh" "$root" || rc=1

mapfile -t sources < <(git diff --name-only --diff-filter=AM "$base" -- 'src/*.cpp' 'tools/*.cpp')
if [[ ${#sources[@]} -gt 0 ]]; then
  [[ -f "$build/compile_commands.json" ]] || { echo "check-style: no $build/compile_commands.json (build first)" >&2; exit 2; }
  if ! printf '%s\n' "${sources[@]}" | xargs -P "$(nproc)" -n 4 clang-tidy -p "$build" --quiet --warnings-as-errors='*' 2>/dev/null; then
    rc=1
  fi
fi
exit "$rc"
