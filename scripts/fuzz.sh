#!/usr/bin/env bash
# The long fuzz run: every fuzz_* target for SECONDS each (default 600) on its seed corpus, in a
# clang-14 build in build-fuzz. New inputs go to a scratch folder (the committed seed corpus is
# only read); crashes are kept in build-fuzz/artifacts. Fails when any target failed.
#
#   scripts/fuzz.sh [SECONDS]
set -uo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
SECONDS_EACH=${1:-600}
[[ $SECONDS_EACH =~ ^[0-9]+$ ]] || { echo "usage: scripts/fuzz.sh [SECONDS]" >&2; exit 2; }
command -v clang++-14 >/dev/null && command -v clang-14 >/dev/null ||
  { echo "fuzz: clang-14 is missing (scripts/packages.txt)" >&2; exit 1; }

export CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
CC=clang-14 CXX=clang++-14 cmake -S "$ROOT" -B "$ROOT/build-fuzz" -DCMAKE_BUILD_TYPE=Debug -DTOVI_BUILD_FUZZERS=ON ||
  exit 1
mapfile -t targets < <(cmake --build "$ROOT/build-fuzz" --target help |
  sed -n 's/^\.\.\. \(fuzz_[A-Za-z0-9_]*\)$/\1/p' | sort -u)
((${#targets[@]} > 0)) || { echo "fuzz: no fuzz targets" >&2; exit 1; }
cmake --build "$ROOT/build-fuzz" --target "${targets[@]}" || exit 1

mkdir -p "$ROOT/build-fuzz/artifacts"
failed=()
for name in "${targets[@]}"; do
  echo "== $name: ${SECONDS_EACH}s"
  work=$(mktemp -d)
  corpus=()
  [[ -d $ROOT/tests/fuzz_corpus/$name ]] && corpus=("$ROOT/tests/fuzz_corpus/$name")
  "$ROOT/build-fuzz/bin/$name" -max_total_time="$SECONDS_EACH" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$ROOT/build-fuzz/artifacts/$name-" "$work" "${corpus[@]}" ||
    failed+=("$name")
  rm -rf "$work"
done
if ((${#failed[@]} > 0)); then
  echo "fuzz: FAILED: ${failed[*]}" >&2
  exit 1
fi
echo "fuzz: ${#targets[@]} targets, ${SECONDS_EACH}s each, no failure"
