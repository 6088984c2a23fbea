#!/usr/bin/env bash
# The benchmark gates: a Release build in build-release (the benchmarks alone, with what they
# link), then every benchmark program it lists in build-release/benchmarks.txt. Each program
# measures in one run, checks its own gates (bounds, and ratios against a yardstick run beside it:
# Python + OpenCV, mutool) and exits non-zero when one failed; this script fails when any did.
# Extra arguments go to each program (e.g. --benchmark_filter=... for the Google Benchmark ones).
# Tools only the benchmarks use are listed in scripts/bench-packages.txt and installed here; the
# stand-ins are started for the run (and stopped after it) unless they already run.
# The long fuzz run is scripts/fuzz.sh.
set -uo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD=$ROOT/build-release
STANDINS=$ROOT/standins/standins.sh
started_standins=0
stop_standins() { ((started_standins)) && "$STANDINS" stop >/dev/null 2>&1 || true; }
trap stop_standins EXIT
trap 'exit 130' INT TERM

"$ROOT/scripts/setup.sh" --no-build --packages "$ROOT/scripts/bench-packages.txt" ||
  { echo "bench: setup failed" >&2; exit 1; }

# The program's benchmark signs in against this checkout's stand-ins: the ones running, else started on
# TOVI_STANDIN_PORT_BASE or the first free port base from 18000 on; the vault is built for that base.
if "$STANDINS" status >/dev/null 2>&1; then
  echo "bench: stand-ins already running; using them"
else
  if [[ -z ${TOVI_STANDIN_PORT_BASE:-} ]]; then
    for base in $(seq 18000 1000 60000); do
      /usr/bin/python3 "$ROOT/standins/py/tool.py" busy-ports "$base" >/dev/null && break
    done
    export TOVI_STANDIN_PORT_BASE=$base
  fi
  started_standins=1
  "$STANDINS" start || { echo "bench: the stand-ins did not start" >&2; exit 1; }
fi
port_base=$(sed -n "s/^export TOVI_STANDIN_PORT_BASE=//p" "$ROOT/standins/run/env.sh" | tr -d "'")
export TOVI_STANDIN_ENV=$ROOT/standins/run/env.sh

export CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=Release -DTOVI_BUILD_TESTS=ON -DTOVI_BUILD_BENCHMARKS=ON \
  -DTOVI_DEV_PORT_BASE="$port_base" &&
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

# ---- whole job against pandoc --------------------------------------------------------------
# The same 100-page two-column exam through a whole process each, on one core: ours reads the OCR
# result, typesets it and saves HWP 5.0 (bench_pipeline convert); pandoc turns the same content as
# markdown with $...$ paragraphs into docx. Five runs each, taken in turn; the fastest of each (the
# machine's speed changes by half for seconds at a time, and other work only ever adds time). Ours must
# be at least 10 times faster. Without pandoc the comparison is skipped (and said so).
pipeline=$BUILD/bin/bench_pipeline
core=${TOVI_BENCH_CORE:-0}
echo
echo "== whole job against pandoc"
if [[ ! -x $pipeline ]]; then
  echo "bench: $pipeline is missing" >&2
  failed+=("whole job against pandoc")
elif ! command -v pandoc >/dev/null; then
  echo "bench: pandoc is not installed (scripts/bench-packages.txt); the whole-job comparison is skipped"
else
  work=$(mktemp -d)
  ms_of() {  # runs "$@" on one core; prints its milliseconds, or fails
    local start
    start=$(date +%s%N)
    taskset -c "$core" "$@" >/dev/null || return 1
    echo $((($(date +%s%N) - start) / 1000000))
  }
  fastest() { printf '%s\n' "$@" | sort -n | head -n 1; }
  ours=() theirs=()
  if "$pipeline" result 100 "$work/exam.json" && "$pipeline" markdown 100 "$work/exam.md"; then
    for _ in 1 2 3 4 5; do
      rm -rf "$work/out"
      one=$(ms_of "$pipeline" convert "$work/exam.json" "$work/out") || break
      ours+=("$one")
      one=$(ms_of pandoc -f markdown -t docx -o "$work/exam.docx" "$work/exam.md") || break
      theirs+=("$one")
    done
  fi
  if ((${#ours[@]} == 5 && ${#theirs[@]} == 5)); then
    o=$(fastest "${ours[@]}") t=$(fastest "${theirs[@]}")
    echo "100-page exam, whole process, one core, fastest of five: ours ${o} ms (${ours[*]})," \
      "pandoc ${t} ms (${theirs[*]})" \
      "($(awk -v a="$t" -v b="$o" 'BEGIN { printf "%.1f", a / b }') times as fast; at least 10)"
    if ((t < 10 * o)); then
      echo "bench: the whole job is not 10 times as fast as pandoc" >&2
      failed+=("whole job against pandoc")
    fi
  else
    echo "bench: a whole-job run failed" >&2
    failed+=("whole job against pandoc")
  fi
  rm -rf "$work"
fi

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
