#!/usr/bin/env bash
# Checks the layout (.clang-format) of the lines this branch changed since it
# left main. Only changed lines are looked at, so old code never fails it.
# Nothing is checked (and the check passes) when there is no main branch to
# compare with (a fresh clone of one branch, an exported tree), when the
# branch is main itself, or when git-clang-format is not installed.
#
#   bash scripts/check-format.sh           report; exit 1 on changed lines out of format
#   bash scripts/check-format.sh --fix     format those lines in the working tree
set -euo pipefail
cd "$(dirname "$0")/.."

skip() {
  echo "check-format: $1; nothing checked"
  exit 0
}
command -v git >/dev/null 2>&1 && git rev-parse --git-dir >/dev/null 2>&1 || skip "not a git checkout"
command -v git-clang-format >/dev/null 2>&1 || skip "git-clang-format is not installed"
base_ref=""
for ref in main origin/main; do
  if git rev-parse --verify --quiet "$ref^{commit}" >/dev/null; then
    base_ref=$ref
    break
  fi
done
[ -n "$base_ref" ] || skip "no main branch to compare with"
base=$(git merge-base HEAD "$base_ref" 2>/dev/null) || skip "no common history with $base_ref"
[ "$base" != "$(git rev-parse HEAD)" ] || [ -n "$(git status --porcelain --untracked-files=no)" ] ||
  skip "no change since $base_ref"

if [ "${1:-}" = "--fix" ]; then
  git clang-format --quiet "$base" -- '*.cpp' '*.h' || true
  exit 0
fi
diff=$(git clang-format --quiet --diff "$base" -- '*.cpp' '*.h' 2>/dev/null || true)
if [ -z "$diff" ] || printf '%s\n' "$diff" | grep -q '^no modified files to format$' ||
  printf '%s\n' "$diff" | grep -q '^clang-format did not modify any files$'; then
  echo "check-format: the changed lines are in format"
  exit 0
fi
printf '%s\n' "$diff"
echo "check-format: changed lines out of format; run: bash scripts/check-format.sh --fix" >&2
exit 1
