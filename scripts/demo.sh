#!/usr/bin/env bash
# Demo: packages and build, the stand-ins with the demo data, then the program.
# The program runs under Xvfb when there is no display; the stand-ins started here are stopped
# again when it exits. Arguments go to the program.
set -euo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
STANDINS=$ROOT/standins/standins.sh
PROGRAM=$ROOT/build/bin/ToviToviNote
started=0

cleanup() {
  if ((started)); then "$STANDINS" stop || true; fi
}
trap cleanup EXIT
trap 'exit 130' INT TERM

env_value() {
  sed -n "s/^export $1=//p" "$ROOT/standins/run/env.sh" | sed "s/^'\(.*\)'\$/\1/"
}

control() {  # POST to the control API: $1 the path
  /usr/bin/python3 - "$(env_value TOVI_CONTROL_URL)$1" <<'EOF'
import sys, urllib.request
req = urllib.request.Request(sys.argv[1], data=b"{}", method="POST")
urllib.request.urlopen(req, timeout=60).close()
EOF
}

# The program's development vault names the stand-ins of one port base: the running ones', else
# TOVI_STANDIN_PORT_BASE, else 18000. The build writes the vault for it.
running=0
if "$STANDINS" status >/dev/null 2>&1; then
  running=1
  base=$(<"$ROOT/standins/run/base")
else
  base=${TOVI_STANDIN_PORT_BASE:-18000}
fi

"$ROOT/scripts/setup.sh" --no-build
cmake -S "$ROOT" -B "$ROOT/build" -DCMAKE_BUILD_TYPE=Debug -DTOVI_DEV_PORT_BASE="$base"
cmake --build "$ROOT/build" -j"$(nproc)"

if ((running)); then
  echo "demo: stand-ins already running on port base $base; loading the demo data again"
  control /db/reseed
else
  started=1
  TOVI_STANDIN_PORT_BASE=$base "$STANDINS" start
fi
# What only the demo adds: the demo member's current membership.
control /db/demo

[[ -x $PROGRAM ]] || { echo "demo: $PROGRAM was not built" >&2; exit 1; }

TOVI_CA_BUNDLE=$(env_value TOVI_STANDIN_CA)
export TOVI_CA_BUNDLE
# Sign-up's MX look-up asks the stand-ins' DNS server, which knows the test domains.
TOVI_MX_RESOLVER=$(env_value TOVI_MX_RESOLVER)
export TOVI_MX_RESOLVER
passphrase_file=$ROOT/app/vault/dev/passphrase.dev.txt
if [[ -f $passphrase_file ]]; then
  TOVI_VAULT_PASSPHRASE=$(<"$passphrase_file")
  export TOVI_VAULT_PASSPHRASE
fi

# The demo keeps its per-user values beside the stand-ins and opens nothing for real: web pages and
# folders are written to standins/run/opened.log by the recording opener shipped with the program.
export TOVI_REGISTRY_FILE=${TOVI_REGISTRY_FILE:-$ROOT/standins/run/registry.json}
export TOVI_BROWSER=${TOVI_BROWSER:-$ROOT/build/bin/record-open}
export TOVI_FILE_MANAGER=${TOVI_FILE_MANAGER:-$ROOT/build/bin/record-open}
export TOVI_OPEN_LOG=${TOVI_OPEN_LOG:-$ROOT/standins/run/opened.log}

# Finished problem documents and an explanation document for the macro tab.
examples=$ROOT/standins/run/매크로예제
if [[ -x $ROOT/build/bin/macro_examples ]] && "$ROOT/build/bin/macro_examples" "$examples"; then
  echo "demo: documents for the macro tab are in $examples"
fi

echo "demo: the main window shows the login page with the demo notices; sign in with the demo member described in README.md"
echo "demo: mails the program sends (the sign-up code, reports) are in $(env_value TOVI_MAILBOX)"
status=0
if [[ -n ${DISPLAY:-} ]]; then
  "$PROGRAM" "$@" || status=$?
else
  xvfb-run -a "$PROGRAM" "$@" || status=$?
fi
echo "demo: program exited with $status"
exit $status
