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
status=0
for bench in "${benches[@]}"; do
  [[ -x $bench ]] || continue
  echo "== $(basename "$bench")"
  "$bench" "$@" || status=1
done

# The A4 normaliser against mutool doing the same redraw (each page as a form
# object scaled into its A4 sheet) on the same 100-page mixed-size PDF; the
# median of nine runs each, from opening the input to the saved output (mutool's
# own start-up shown apart). Ours must not be slower.
normaliser=$ROOT/build-release/bin/normaliser_bench
if [[ -x $normaliser ]] && command -v mutool >/dev/null; then
  echo "== A4 normaliser vs mutool"
  work=$(mktemp -d)
  "$normaliser" make "$work/in.pdf"
  ours=$("$normaliser" time "$work/in.pdf" 9)
  runs=()
  whole=()
  for _ in 1 2 3 4 5 6 7 8 9; do
    start=$(date +%s%N)
    runs+=("$(mutool run "$ROOT/scripts/a4_redraw.js" "$work/in.pdf" "$work/mutool.pdf" --time)")
    whole+=("$((($(date +%s%N) - start) / 1000000))")
  done
  median() { printf '%s\n' "$@" | sort -n | sed -n 5p; }
  theirs=$(median "${runs[@]}")
  theirs_whole=$(median "${whole[@]}")
  rm -rf "$work"
  echo "normalise 100 mixed pages onto A4: ours ${ours} ms, mutool ${theirs} ms" \
    "(${theirs_whole} ms with its start-up)"
  if awk -v a="$ours" -v b="$theirs" 'BEGIN { exit !(a > b) }'; then
    echo "bench: the normaliser is slower than mutool" >&2
    status=1
  fi
elif ((${#benches[@]} == 0)); then
  echo "bench: no benchmarks built yet"
fi
exit $status
