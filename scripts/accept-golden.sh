#!/usr/bin/env bash
# Re-accepts the golden files (tests/data) after a deliberate change of output:
#   1. builds build/,
#   2. runs every test with TOVI_ACCEPT_GOLDEN=1: a golden file that differs is rewritten and its test
#      fails, naming the file (so no run with the switch ever passes silently),
#   3. runs the tests again without the switch, which must now pass,
#   4. lists the rewritten files; review them with git diff before committing.
set -uo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$ROOT"
cmake -S . -B build -DCMAKE_BUILD_TYPE=Debug >/dev/null && cmake --build build -j4 || exit 1

echo "== rewriting golden files that differ"
TOVI_ACCEPT_GOLDEN=1 ctest --test-dir build -LE standins -j4 --output-on-failure 2>&1 |
  grep -E 'golden file rewritten' | sed -E 's/^.*golden file rewritten: /  /; s/ \(review.*$//' | sort -u

echo "== checking without the switch"
if ! ctest --test-dir build -LE standins -j4 >/dev/null; then
  echo "accept-golden: tests still fail without the switch; see ctest --test-dir build --rerun-failed" >&2
  exit 1
fi
echo "== golden files changed (review with git diff):"
git status --short -- tests/data
