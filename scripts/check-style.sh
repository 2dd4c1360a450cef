#!/usr/bin/env bash
# Checks what changed since a base commit (default: main's merge base with HEAD): the changed
# lines against .clang-format, the changed sources against .clang-tidy (needs a configured
# build folder with compile_commands.json). Nothing is rewritten; the exit status says.
#   scripts/check-style.sh [BASE] [BUILD]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
base="${1:-$(git merge-base HEAD main 2>/dev/null || git rev-parse HEAD~1)}"
build="${2:-${ZEL_BUILD_DIR:-$root/build}}"
rc=0

for tool in clang-format clang-tidy; do
  if ! command -v "$tool" >/dev/null; then
    echo "check-style: installing $tool" >&2
    sudo_=(); [[ "$(id -u)" -eq 0 ]] || sudo_=(sudo)
    "${sudo_[@]}" apt-get -o DPkg::Lock::Timeout=900 install -y -qq "$tool" >/dev/null
  fi
done

# Only the lines that changed: the older lines keep their form until someone touches them.
if ! out="$(git clang-format --quiet --diff "$base" -- '*.cpp' '*.h')"; then rc=1; fi
if [[ -n "$out" && "$out" != "no modified files to format" ]]; then
  printf '%s\n' "$out"
  echo "check-style: the lines above differ from .clang-format (git clang-format $base fixes them)" >&2
  rc=1
fi

mapfile -t sources < <(git diff --name-only --diff-filter=AM "$base" -- 'src/*.cpp' 'tools/*.cpp')
if [[ ${#sources[@]} -gt 0 ]]; then
  [[ -f "$build/compile_commands.json" ]] || { echo "check-style: no $build/compile_commands.json (build first)" >&2; exit 2; }
  if ! printf '%s\n' "${sources[@]}" | xargs -P "$(nproc)" -n 4 clang-tidy -p "$build" --quiet --warnings-as-errors='*' 2>/dev/null; then
    rc=1
  fi
fi
exit "$rc"
