#!/usr/bin/env bash
# Release build in build-release, then every benchmark (bench_*) in build-release/bin.
# Extra arguments go to each benchmark (e.g. --benchmark_filter=...). bench_cleanup runs the
# clean-up operations side by side with scripts/bench_cleanup.py (Python + OpenCV) and prints the ratio.
set -euo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$ROOT/scripts/setup.sh" --no-build
cmake -S "$ROOT" -B "$ROOT/build-release" -DCMAKE_BUILD_TYPE=Release -DTOVI_BUILD_TESTS=OFF
cmake --build "$ROOT/build-release" -j"$(nproc)"

shopt -s nullglob
benches=("$ROOT"/build-release/bin/bench_*)
if ((${#benches[@]} == 0)); then
  echo "bench: no benchmarks built yet"
  exit 0
fi
status=0
for bench in "${benches[@]}"; do
  [[ -x $bench ]] || continue
  echo "== $(basename "$bench")"
  "$bench" "$@" || status=1
done
exit $status
