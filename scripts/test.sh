#!/usr/bin/env bash
# The one test command:
#   1. setup (missing packages, Debug build in build/)
#   2. sanitizer build in build-asan (AddressSanitizer + UndefinedBehaviorSanitizer)
#   3. fuzz build in build-fuzz with clang-14, when clang-14 is there and fuzz targets exist
#   4. the stand-ins started (and stopped again on any exit), ctest on build/ and build-asan/
#   5. every fuzz_* target for a bounded time (TOVI_FUZZ_SECONDS, default 30) on its seed corpus
# Exits non-zero when any step failed.
#
# The stand-ins use TOVI_STANDIN_PORT_BASE when set; otherwise the first free port base from
# 18000 on, so two runs on one machine do not collide.
set -uo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$ROOT"
JOBS=$(nproc)
FUZZ_SECONDS=${TOVI_FUZZ_SECONDS:-30}
STANDINS=$ROOT/standins/standins.sh
failed=()
started_standins=0
t0=$SECONDS

step() { printf '\n== %s (%ds)\n' "$*" $((SECONDS - t0)); }

cleanup() {
  if ((started_standins)); then
    step "stopping the stand-ins"
    "$STANDINS" stop || true
  fi
}
trap cleanup EXIT
trap 'exit 130' INT TERM

step "setup and Debug build"
"$ROOT/scripts/setup.sh" || { echo "test: setup or build failed" >&2; exit 1; }

step "sanitizer build (build-asan)"
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DTOVI_SANITIZE=ON -DTOVI_BUILD_BENCHMARKS=OFF &&
  cmake --build build-asan -j"$JOBS" || { echo "test: sanitizer build failed" >&2; exit 1; }

fuzzers=()
if command -v clang++-14 >/dev/null && command -v clang-14 >/dev/null; then
  step "fuzz build (build-fuzz)"
  mkdir -p build-fuzz
  if CC=clang-14 CXX=clang++-14 cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=Debug \
    -DTOVI_BUILD_FUZZERS=ON -DTOVI_BUILD_TESTS=OFF -DTOVI_BUILD_BENCHMARKS=OFF \
    >build-fuzz/configure.log 2>&1; then
    mapfile -t targets < <(cmake --build build-fuzz --target help | grep -oE '\bfuzz_[A-Za-z0-9_]+' | sort -u)
    if ((${#targets[@]} == 0)); then
      echo "no fuzz targets yet"
    elif cmake --build build-fuzz -j"$JOBS" --target "${targets[@]}"; then
      fuzzers=("${targets[@]}")
    else
      failed+=("fuzz build")
    fi
  else
    cat build-fuzz/configure.log
    failed+=("fuzz configure")
  fi
else
  step "no clang-14: fuzz build skipped"
fi

step "starting the stand-ins"
if "$STANDINS" status >/dev/null 2>&1; then
  echo "stand-ins already running; using them"
else
  if [[ -z ${TOVI_STANDIN_PORT_BASE:-} ]]; then
    for base in $(seq 18000 1000 60000); do
      if /usr/bin/python3 "$ROOT/standins/py/tool.py" busy-ports "$base" >/dev/null; then
        export TOVI_STANDIN_PORT_BASE=$base
        break
      fi
    done
  fi
  started_standins=1
  "$STANDINS" start || { echo "test: the stand-ins did not start" >&2; exit 1; }
fi

step "ctest build"
ctest --test-dir build --output-on-failure --no-tests=error -j8 || failed+=("ctest build")

step "ctest build-asan"
# The Python tests of the stand-ins gain nothing from a sanitizer build; they ran above.
ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
  ctest --test-dir build-asan --output-on-failure --no-tests=error -j8 -LE python ||
  failed+=("ctest build-asan")

if ((${#fuzzers[@]} > 0)); then
  step "fuzzing ${#fuzzers[@]} target(s), ${FUZZ_SECONDS}s each"
  work=$(mktemp -d)
  mkdir -p build-fuzz/artifacts
  for name in "${fuzzers[@]}"; do
    bin=build-fuzz/bin/$name
    [[ -x $bin ]] || { failed+=("$name not built"); continue; }
    mkdir -p "$work/$name"
    corpus=()
    [[ -d tests/fuzz_corpus/$name ]] && corpus=("tests/fuzz_corpus/$name")
    # New inputs go to the scratch folder; the committed seed corpus is only read.
    (
      "$bin" -max_total_time="$FUZZ_SECONDS" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
        -artifact_prefix="build-fuzz/artifacts/$name-" "$work/$name" "${corpus[@]}" \
        >"$work/$name.log" 2>&1
      echo $? >"$work/$name.rc"
    ) &
    # At most four at a time.
    while (($(jobs -rp | wc -l) >= 4)); do sleep 1; done
  done
  wait
  for name in "${fuzzers[@]}"; do
    [[ -f $work/$name.rc ]] || continue
    if [[ $(<"$work/$name.rc") == 0 ]]; then
      runs=$(grep -m1 -oE 'number_of_executed_units: *[0-9]+' "$work/$name.log" | grep -oE '[0-9]+$')
      echo "$name: ok (${runs:-?} runs)"
    else
      echo "$name: FAILED"
      tail -n 40 "$work/$name.log"
      failed+=("$name")
    fi
  done
  rm -rf "$work"
fi

step "done"
if ((${#failed[@]} > 0)); then
  printf 'test: FAILED: %s\n' "${failed[@]}"
  exit 1
fi
echo "test: everything passed"
