#!/usr/bin/env bash
# The benchmark gates: a Release build in build-release (the benchmarks alone, with what they
# link), then every benchmark program it lists in build-release/benchmarks.txt. Each program
# measures in one run, checks its own gates (bounds, and ratios against a yardstick run beside it:
# Python + OpenCV, mutool) and exits non-zero when one failed; this script fails when any did.
# Extra arguments go to each program (e.g. --benchmark_filter=... for the Google Benchmark ones).
# Tools only the benchmarks use are listed in scripts/bench-packages.txt and installed here.
# The long fuzz run is scripts/fuzz.sh.
set -uo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD=$ROOT/build-release
"$ROOT/scripts/setup.sh" --no-build --packages "$ROOT/scripts/bench-packages.txt" ||
  { echo "bench: setup failed" >&2; exit 1; }
export CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=Release -DTOVI_BUILD_TESTS=ON -DTOVI_BUILD_BENCHMARKS=ON &&
  cmake --build "$BUILD" --target benchmarks || { echo "bench: the Release build failed" >&2; exit 1; }

# The GUI benchmarks draw offscreen.
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
failed=()
mapfile -t benches < <(grep -v '^$' "$BUILD/benchmarks.txt")
for bench in "${benches[@]}"; do
  name=$(basename "$bench")
  echo
  echo "== $name"
  "$bench" "$@" || failed+=("$name")
done

echo
if ((${#benches[@]} == 0)); then
  echo "bench: no benchmarks listed in $BUILD/benchmarks.txt" >&2
  exit 1
fi
if ((${#failed[@]} > 0)); then
  echo "bench: FAILED: ${failed[*]}" >&2
  exit 1
fi
echo "bench: all ${#benches[@]} benchmark programs met their gates"
