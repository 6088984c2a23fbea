#!/usr/bin/env bash
# Installs the Debian packages of scripts/packages.txt that are missing, then configures and
# builds the Debug build in build/.
#
#   scripts/setup.sh                       packages, configure, build
#   scripts/setup.sh --no-build            packages only
#   scripts/setup.sh --packages FILE ...   also the packages listed in FILE (scripts/bench.sh)
set -euo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD=1
lists=("$ROOT/scripts/packages.txt")
while (($# > 0)); do
  case $1 in
    --no-build) BUILD=0 ;;
    --packages)
      [[ $# -ge 2 ]] || { echo "setup: --packages needs a file" >&2; exit 2; }
      lists+=("$2")
      shift
      ;;
    *) echo "setup: unknown argument $1" >&2; exit 2 ;;
  esac
  shift
done

mapfile -t wanted < <(sed -e 's/#.*//' -e 's/[[:space:]]//g' "${lists[@]}" | grep -v '^$')
missing=()
for pkg in "${wanted[@]}"; do
  if [[ $(dpkg-query -W -f='${db:Status-Status}' "$pkg" 2>/dev/null || true) != installed ]]; then
    missing+=("$pkg")
  fi
done

if ((${#missing[@]} > 0)); then
  sudo=()
  if [[ $EUID -ne 0 ]]; then
    command -v sudo >/dev/null || { echo "setup: need root or sudo to install: ${missing[*]}" >&2; exit 1; }
    sudo=(sudo)
  fi
  echo "setup: installing ${missing[*]}"
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -q
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive \
    apt-get install -y -q --no-install-recommends "${missing[@]}" </dev/null
else
  echo "setup: all ${#wanted[@]} packages present"
fi

# The tests' independent HWP reader, from the committed lock file.
if [[ ! -d $ROOT/tests/node_modules/@rhwp/core ]]; then
  if command -v npm >/dev/null; then
    (cd "$ROOT/tests" && npm ci --no-audit --no-fund) || echo "setup: npm ci in tests/ failed; its tests will be skipped" >&2
  else
    echo "setup: no npm; the independent reader's tests will be skipped" >&2
  fi
fi

if ((BUILD)); then
  cmake -S "$ROOT" -B "$ROOT/build" -DCMAKE_BUILD_TYPE=Debug
  cmake --build "$ROOT/build" -j"$(nproc)"
fi
