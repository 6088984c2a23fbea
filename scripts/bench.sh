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
((${#benches[@]} == 0)) && echo "bench: no benchmarks built yet"
for bench in "${benches[@]}"; do
  [[ -x $bench ]] || continue
  echo "== $(basename "$bench")"
  "$bench" "$@" || status=1
done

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
