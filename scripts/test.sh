#!/usr/bin/env bash
# The one test command:
#   0. source checks: the format (.clang-format, clang-format-14), the layers and the one reader of
#      the environment
#   1. setup (missing packages), Debug build in build/; every build treats warnings as errors
#   2. sanitizer build in build-asan (AddressSanitizer + UndefinedBehaviorSanitizer)
#   3. fuzz build in build-fuzz with clang-14, when clang-14 is there and fuzz targets exist
#   4. the stand-ins started (and stopped again on any exit), ctest on build/, every test program
#      of build/ once more as one process in a shuffled order, the unit tests again under strace
#      (none may connect to the network), and ctest on build-asan/ without the stand-in tests
#   5. every fuzz_* target for a bounded time (TOVI_FUZZ_SECONDS, default 30) on its seed corpus
# Exits non-zero when any step failed.
#
# The stand-ins use TOVI_STANDIN_PORT_BASE when set; otherwise the first free port base from
# 18000 on, so two runs on one machine do not collide. The base is chosen before the builds: both
# build the development vault for it (TOVI_DEV_PORT_BASE), so the program's own settings name the
# stand-ins this run starts.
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

# The first port base from $1 on whose ports are all free.
free_base() {
  local base
  for base in $(seq "$1" 1000 60000); do
    if /usr/bin/python3 "$ROOT/standins/py/tool.py" busy-ports "$base" >/dev/null; then
      echo "$base"
      return 0
    fi
  done
  return 1
}

# Both builds with the development vault for port base $1 (only the vault and its tests change).
build_vault_for() {
  cmake -S . -B build -DTOVI_DEV_PORT_BASE="$1" >/dev/null && cmake --build build -j"$JOBS" >/dev/null &&
    cmake -S . -B build-asan -DTOVI_DEV_PORT_BASE="$1" >/dev/null && cmake --build build-asan -j"$JOBS" >/dev/null
}

# A run started at the same moment may take the same free base; then the next one is tried, and
# the vault follows it.
start_standins() {
  if [[ -n ${TOVI_STANDIN_PORT_BASE:-} ]]; then
    "$STANDINS" start
    return
  fi
  local base=$port_base tries=0
  while true; do
    if TOVI_STANDIN_PORT_BASE=$base "$STANDINS" start; then
      if [[ $base != "$port_base" ]]; then
        echo "stand-ins on port base $base; building the development vault for it"
        port_base=$base
        build_vault_for "$base" || return 1
      fi
      return 0
    fi
    ((++tries < 3)) || return 1
    base=$(free_base $((base + 1000))) || return 1
  done
}

step "format check"
# Every C++ file of ours as clang-format-14 would write it; the offending files are listed.
if command -v clang-format-14 >/dev/null; then
  # One clang-format per file, on every core; each prints the name of a file it would change.
  mapfile -t unformatted < <(git ls-files -z -- '*.h' '*.cpp' '*.hpp' '*.cc' |
    xargs -0 -P "$JOBS" -I{} sh -c 'clang-format-14 --style=file --dry-run --Werror "$1" >/dev/null 2>&1 || echo "$1"' _ {} |
    sort)
  if ((${#unformatted[@]} > 0)); then
    echo "test: ${#unformatted[@]} file(s) differ from .clang-format; fix with: clang-format-14 -i FILE..." >&2
    printf '  %s\n' "${unformatted[@]}" >&2
    failed+=("format check")
  else
    echo "format: all files as .clang-format has them"
  fi
else
  echo "test: clang-format-14 is missing (scripts/packages.txt)" >&2
  failed+=("format check")
fi

step "layer check"
# Dependencies point one way: app -> engine -> platform; tests reach into everything, nothing into tests.
layer_rule() {  # $1: what is refused, $2: pattern, $3...: folders searched
  local what=$1 pattern=$2 hits
  shift 2
  hits=$(grep -rnE --include='*.h' --include='*.cpp' "$pattern" "$@" 2>/dev/null)
  if [[ -n $hits ]]; then
    echo "test: $what:" >&2
    echo "$hits" >&2
    failed+=("layer check")
  fi
}
layer_rule "engine/, platform/ or app/cleanup/ includes a Widgets header" \
  '#include *<(QtWidgets|QWidget|QMainWindow|QDialog|QMessageBox|QApplication)' engine platform app/cleanup
layer_rule "engine/ or platform/ includes program code" '#include *"app/' engine platform
layer_rule "platform/ includes engine code" '#include *"engine/' platform
layer_rule "code outside tests/ includes test code" '#include *"tests/' engine platform app
layer_rule "engine/ or platform/ throws a bare standard error (throw tovi::Error or a class of it)" \
  'throw +std::(runtime_error|logic_error|invalid_argument|out_of_range|domain_error|length_error|range_error)\b' \
  engine platform
# Every error class is a tovi::Error with a kind; only Error itself stands on the standard classes.
error_classes=$(grep -rnE --include='*.h' --include='*.cpp' \
  '(class|struct) +[A-Za-z_][A-Za-z_0-9]* *(final *)?: *(public +)?std::[a-z_]*(error|exception|argument|range)\b' \
  engine platform app | grep -v '^platform/error/error.h:')
if [[ -n $error_classes ]]; then
  echo "test: an error class stands outside tovi::Error:" >&2
  echo "$error_classes" >&2
  failed+=("layer check")
fi
# The environment is read in one unit, so every variable the program depends on is named there.
env_reads=$(grep -rnE --include='*.h' --include='*.cpp' '(getenv|qgetenv|qEnvironmentVariable)' engine platform app |
  grep -v '^platform/env/')
if [[ -n $env_reads ]]; then
  echo "test: the environment is read outside platform/env:" >&2
  echo "$env_reads" >&2
  failed+=("layer check")
fi

step "setup and Debug build"
"$ROOT/scripts/setup.sh" --no-build || { echo "test: setup failed" >&2; exit 1; }
if "$STANDINS" status >/dev/null 2>&1; then
  port_base=$(<"$ROOT/standins/run/base")
elif [[ -n ${TOVI_STANDIN_PORT_BASE:-} ]]; then
  port_base=$TOVI_STANDIN_PORT_BASE
else
  port_base=$(free_base 18000) || { echo "test: no free port base for the stand-ins" >&2; exit 1; }
fi
echo "stand-ins and the development vault on port base $port_base"
cmake -S . -B build -DCMAKE_BUILD_TYPE=Debug -DTOVI_WERROR=ON -DTOVI_DEV_PORT_BASE="$port_base" &&
  cmake --build build -j"$JOBS" || { echo "test: Debug build failed" >&2; exit 1; }

step "sanitizer build (build-asan)"
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DTOVI_SANITIZE=ON -DTOVI_BUILD_BENCHMARKS=OFF -DTOVI_WERROR=ON \
  -DTOVI_DEV_PORT_BASE="$port_base" &&
  cmake --build build-asan -j"$JOBS" || { echo "test: sanitizer build failed" >&2; exit 1; }

fuzzers=()
if command -v clang++-14 >/dev/null && command -v clang-14 >/dev/null; then
  step "fuzz build (build-fuzz)"
  mkdir -p build-fuzz
  if CC=clang-14 CXX=clang++-14 cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=Debug \
    -DTOVI_BUILD_FUZZERS=ON -DTOVI_WERROR=ON >build-fuzz/configure.log 2>&1; then
    mapfile -t targets < <(cmake --build build-fuzz --target help |
      sed -n 's/^\.\.\. \(fuzz_[A-Za-z0-9_]*\)$/\1/p' | sort -u)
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
  started_standins=1
  start_standins || { echo "test: the stand-ins did not start" >&2; exit 1; }
fi

passed=0
failed_count=0
# Runs ctest on build folder $1 (further arguments go to ctest) and adds up its summary line.
run_ctest() {
  local dir=$1 log summary total bad
  shift
  log=$(mktemp)
  ctest --test-dir "$dir" --output-on-failure --no-tests=error -j8 "$@" 2>&1 | tee "$log"
  local status=${PIPESTATUS[0]}
  summary=$(grep -E 'tests passed, [0-9]+ tests? failed out of [0-9]+' "$log" | tail -n 1)
  rm -f "$log"
  if [[ $summary =~ ([0-9]+)\ tests?\ failed\ out\ of\ ([0-9]+) ]]; then
    bad=${BASH_REMATCH[1]}
    total=${BASH_REMATCH[2]}
    passed=$((passed + total - bad))
    failed_count=$((failed_count + bad))
  else
    failed_count=$((failed_count + 1))
  fi
  ((status == 0)) || failed+=("ctest $dir")
}

step "ctest build"
run_ctest build

step "each test program once as one process, shuffled"
# ctest gives every test a process of its own; one process over a whole program, in a random order,
# shows a test that depends on what another left behind.
/usr/bin/python3 "$ROOT/scripts/one_process_runs.py" build -j8 || failed+=("one-process runs")

step "unit tests open no socket"
# Only tests labelled standins talk to a peer; the others run again under strace, and any connection
# to an address of the network (not a local socket file) is a fault.
if command -v strace >/dev/null; then
  trace=$(mktemp)
  strace -f -qq -e trace=connect -o "$trace" ctest --test-dir build -LE standins -j8 >/dev/null 2>&1
  if grep -E 'AF_INET6?' "$trace" >/dev/null; then
    echo "test: unit tests connected to the network:" >&2
    grep -E 'AF_INET6?' "$trace" | head -n 20 >&2
    failed+=("unit tests open no socket")
  else
    echo "no unit test opened a network connection"
  fi
  rm -f "$trace"
else
  echo "test: strace is missing (scripts/packages.txt)" >&2
  failed+=("unit tests open no socket")
fi

step "ctest build-asan"
# The Python tests of the stand-ins gain nothing from a sanitizer build. The tests that talk to the
# stand-ins run one at a time and ran twice above (ctest and one process); under the sanitizers they
# would double the command's time, so the sanitizer pass takes the others, which hold the parsers,
# the document model and the converter the fuzzers also drive.
ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
  run_ctest build-asan -LE 'python|standins'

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
    # The HWP reader must stay small on its memory-bomb seeds too.
    rss=2048
    [[ $name == fuzz_hwp5 ]] && rss=512
    # New inputs go to the scratch folder; the committed seed corpus is only read.
    (
      "$bin" -max_total_time="$FUZZ_SECONDS" -timeout=10 -rss_limit_mb="$rss" -print_final_stats=1 \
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
      passed=$((passed + 1))
    else
      echo "$name: FAILED"
      tail -n 40 "$work/$name.log"
      failed+=("$name")
      failed_count=$((failed_count + 1))
    fi
  done
  rm -rf "$work"
fi

cleanup
started_standins=0

step "done"
((${#failed[@]} == 0)) || printf 'test: FAILED: %s\n' "${failed[@]}"
echo "total: $passed passed, $failed_count failed"
((${#failed[@]} == 0))
