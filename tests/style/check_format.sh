#!/usr/bin/env bash
# Every C++ file of the tree as .clang-format has it: clang-format --dry-run finds nothing.
#   check_format.sh <source root>
set -euo pipefail
root="$(cd "${1:?source root}" && pwd)"
cd "$root"
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  mapfile -t files < <(git ls-files -- '*.cpp' '*.h')
else
  mapfile -t files < <(find src tests bench tools -name '*.cpp' -o -name '*.h' | sort)
fi
[[ ${#files[@]} -gt 0 ]] || { echo "check_format: no C++ files under $root" >&2; exit 1; }
if ! clang-format --dry-run --Werror "${files[@]}"; then
  echo "check_format: the files above differ from .clang-format (clang-format -i fixes them)" >&2
  exit 1
fi
echo "${#files[@]} files, all as .clang-format has them"
