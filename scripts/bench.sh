#!/usr/bin/env bash
# Release build in build-release, then every benchmark (bench_*) in build-release/bin.
# Extra arguments go to each benchmark (e.g. --benchmark_filter=...). bench_cleanup runs the
# clean-up operations side by side with scripts/bench_cleanup.py (Python + OpenCV) and prints the ratio.
# Then, when clang-14 is there, the long fuzz run: every fuzz_* target for TOVI_LONG_FUZZ_SECONDS
# (default 600) on its seed corpus, in build-fuzz; TOVI_LONG_FUZZ_SECONDS=0 skips it.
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

FUZZ_SECONDS=${TOVI_LONG_FUZZ_SECONDS:-600}
if ((FUZZ_SECONDS > 0)) && command -v clang++-14 >/dev/null; then
  CC=clang-14 CXX=clang++-14 cmake -S "$ROOT" -B "$ROOT/build-fuzz" -DCMAKE_BUILD_TYPE=Debug -DTOVI_BUILD_FUZZERS=ON
  mapfile -t targets < <(cmake --build "$ROOT/build-fuzz" --target help |
    sed -n 's/^\.\.\. \(fuzz_[A-Za-z0-9_]*\)$/\1/p' | sort -u)
  if ((${#targets[@]} > 0)); then
    cmake --build "$ROOT/build-fuzz" -j"$(nproc)" --target "${targets[@]}"
    mkdir -p "$ROOT/build-fuzz/artifacts"
    for name in "${targets[@]}"; do
      echo "== $name: ${FUZZ_SECONDS}s"
      work=$(mktemp -d)
      corpus=()
      [[ -d $ROOT/tests/fuzz_corpus/$name ]] && corpus=("$ROOT/tests/fuzz_corpus/$name")
      # New inputs go to the scratch folder; the committed seed corpus is only read.
      "$ROOT/build-fuzz/bin/$name" -max_total_time="$FUZZ_SECONDS" -timeout=10 -rss_limit_mb=2048 \
        -print_final_stats=1 -artifact_prefix="$ROOT/build-fuzz/artifacts/$name-" "$work" "${corpus[@]}" ||
        status=1
      rm -rf "$work"
    done
  fi
fi
exit $status
