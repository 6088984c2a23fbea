#!/usr/bin/env bash
# Local stand-ins of the product's outside services: MariaDB behind an SQL gateway, the web host,
# a host with an untrusted certificate, the SFTP store, the mail server (SMTP), the math OCR
# service, the image-annotation (vision) service, a DNS server for the MX look-up and a control
# API for tests.
#
#   standins.sh start    start everything (idempotent), wait until each service answers,
#                        write run/env.sh with the addresses
#   standins.sh stop     end every process started here
#   standins.sh status   show what runs; exit 0 only when everything runs
#
# Ports: TOVI_STANDIN_PORT_BASE (default 18000) plus a fixed offset per service.
# All state lives in run/ beside this script.
set -euo pipefail

HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
PROJECT=$(dirname "$HERE")
RUN=$HERE/run
PY=/usr/bin/python3
TOOL=$HERE/py/tool.py
BASE=${TOVI_STANDIN_PORT_BASE:-18000}
START_TIMEOUT=${TOVI_STANDIN_START_TIMEOUT:-60}

DB_DIR=$RUN/mariadb
DB_PID=$RUN/mariadb.pid
SVC_PID=$RUN/services.pid
SVC_LOG=$RUN/services.log
DB_LOG=$DB_DIR/error.log
ENV_FILE=$RUN/env.sh

say() { printf 'standins: %s\n' "$*"; }
die() { printf 'standins: error: %s\n' "$*" >&2; exit 1; }

# True when the pid in file $1 is alive and its command line contains $2, so that a recycled
# pid never gets a signal from us.
pid_alive() {
  local file=$1 mark=$2 pid
  [[ -f $file ]] || return 1
  pid=$(<"$file")
  [[ $pid =~ ^[0-9]+$ ]] || return 1
  [[ -r /proc/$pid/cmdline ]] || return 1
  tr '\0' ' ' <"/proc/$pid/cmdline" | grep -qF -- "$mark"
}

db_mark() { printf -- '--datadir=%s' "$DB_DIR/data"; }
svc_mark() { printf '%s' "$HERE/py/serve.py"; }

db_socket() {
  if [[ -f $RUN/db_socket ]]; then cat "$RUN/db_socket"; else printf '%s' "$DB_DIR/mariadb.sock"; fi
}

# Sends SIGTERM to the process of pid file $1 (command line mark $2); prints its pid.
signal_one() {
  local file=$1 mark=$2
  if pid_alive "$file" "$mark"; then
    kill -TERM "$(<"$file")" 2>/dev/null || true
    cat "$file"
  fi
  rm -f "$file"
}

# Waits up to 30 s for pid $1 to end, then kills it.
reap_one() {
  local pid=$1 name=$2 i
  for ((i = 0; i < 300; i++)); do
    [[ -d /proc/$pid ]] || break
    sleep 0.1
  done
  if [[ -d /proc/$pid ]]; then
    say "$name did not end in 30 s; killing it"
    kill -KILL "$pid" 2>/dev/null || true
  fi
  say "$name stopped (pid $pid)"
}

cmd_stop() {
  local svc db
  rm -f "$ENV_FILE"
  # Both are told at once; each takes a moment to close.
  svc=$(signal_one "$SVC_PID" "$(svc_mark)")
  db=$(signal_one "$DB_PID" "$(db_mark)")
  [[ -n $svc ]] && reap_one "$svc" "services"
  [[ -n $db ]] && reap_one "$db" "mariadb"
  if [[ -f $RUN/db_socket ]]; then
    rm -rf "$(dirname "$(cat "$RUN/db_socket")")"
    rm -f "$RUN/db_socket"
  fi
  return 0
}

all_running() {
  pid_alive "$DB_PID" "$(db_mark)" && pid_alive "$SVC_PID" "$(svc_mark)" && [[ -f $ENV_FILE ]]
}

cmd_status() {
  local base="?"
  [[ -f $RUN/base ]] && base=$(<"$RUN/base")
  if pid_alive "$DB_PID" "$(db_mark)"; then
    say "mariadb  running (pid $(<"$DB_PID"), port $((base + 306)), socket $(db_socket))"
  else
    say "mariadb  stopped"
  fi
  if pid_alive "$SVC_PID" "$(svc_mark)"; then
    say "services running (pid $(<"$SVC_PID")): gateway $((base + 443)), web $((base + 444)),"\
" badcert $((base + 445)), ocr $((base + 446)), vision $((base + 447)), sftp $((base + 22)),"\
" smtp $((base + 25)), dns $((base + 53)) (udp), control $((base + 80))"
  else
    say "services stopped"
  fi
  if all_running; then say "env: $ENV_FILE"; return 0; fi
  return 3
}

# Fails the start with the log of the service that did not come up.
start_failed() {
  local what=$1 log=$2
  printf 'standins: error: %s failed to start; its log is %s\n' "$what" "$log" >&2
  [[ -f $log ]] && tail -n 25 "$log" >&2
  cmd_stop >/dev/null 2>&1 || true
  exit 1
}

make_ca() {
  openssl req -x509 -new -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes \
    -keyout "$1.key" -out "$1.pem" -days 3650 -subj "/CN=$2" \
    -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign"
}

make_leaf() {
  local leaf=$1 ca=$2 dir
  dir=$(dirname "$leaf")
  openssl req -new -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes \
    -keyout "$leaf.key" -out "$leaf.csr" -subj "/CN=localhost"
  cat >"$dir/leaf.ext" <<'EOF'
subjectAltName=IP:127.0.0.1,DNS:localhost
basicConstraints=critical,CA:FALSE
keyUsage=critical,digitalSignature,keyEncipherment
extendedKeyUsage=serverAuth
subjectKeyIdentifier=hash
authorityKeyIdentifier=keyid,issuer
EOF
  openssl x509 -req -in "$leaf.csr" -CA "$ca.pem" -CAkey "$ca.key" -CAcreateserial \
    -out "$leaf.pem" -days 825 -extfile "$dir/leaf.ext"
  rm -f "$leaf.csr"
}

# The test CA and the certificates are made once and again only when one is about to expire.
ensure_certs() {
  local tls=$RUN/tls f ok=1
  for f in ca server other-ca badcert; do
    if [[ ! -f $tls/$f.pem || ! -f $tls/$f.key ]] ||
      ! openssl x509 -checkend 86400 -noout -in "$tls/$f.pem" >/dev/null 2>&1; then
      ok=0
    fi
  done
  [[ $ok == 1 ]] && return 0
  say "making the test CA and certificates in $tls"
  rm -rf "$tls"
  mkdir -p "$tls"
  (
    umask 077
    make_ca "$tls/ca" "ToviToviNote stand-in test CA"
    make_ca "$tls/other-ca" "ToviToviNote untrusted CA"
    make_leaf "$tls/server" "$tls/ca"
    make_leaf "$tls/badcert" "$tls/other-ca"
  ) >"$RUN/tls.log" 2>&1 || start_failed "certificate generation" "$RUN/tls.log"
  chmod 644 "$tls"/*.pem
}

start_mariadb() {
  local sock user extra=()
  user=$(id -un)
  [[ $EUID -eq 0 ]] && extra+=(--user=root)
  mkdir -p "$DB_DIR/tmp"
  if [[ ! -d $DB_DIR/data/mysql ]]; then
    say "initialising MariaDB in $DB_DIR/data"
    rm -rf "$DB_DIR/data"
    mariadb-install-db --no-defaults "${extra[@]}" --datadir="$DB_DIR/data" \
      --auth-root-authentication-method=socket --auth-root-socket-user="$user" \
      --skip-test-db >"$DB_DIR/install.log" 2>&1 ||
      start_failed "mariadb-install-db" "$DB_DIR/install.log"
  fi
  # A unix socket path must stay short; a deep checkout gets one in a private temporary folder.
  sock=$DB_DIR/mariadb.sock
  rm -f "$RUN/db_socket"
  if ((${#sock} > 100)); then
    sock=$(mktemp -d /tmp/tovi-standins-db.XXXXXX)/mariadb.sock
    printf '%s' "$sock" >"$RUN/db_socket"
  fi
  rm -f "$sock"
  : >"$DB_LOG"
  nohup /usr/sbin/mariadbd --no-defaults "${extra[@]}" --datadir="$DB_DIR/data" \
    --socket="$sock" --port=$((BASE + 306)) --bind-address=127.0.0.1 \
    --pid-file="$DB_DIR/mariadbd.pid" --log-error="$DB_LOG" --tmpdir="$DB_DIR/tmp" \
    --skip-log-bin --skip-name-resolve --innodb-buffer-pool-size=64M \
    --character-set-server=utf8mb4 --collation-server=utf8mb4_unicode_ci \
    >"$DB_DIR/stdout.log" 2>&1 </dev/null &
  echo $! >"$DB_PID"
  "$PY" "$TOOL" wait-db "$sock" "$START_TIMEOUT" "$(<"$DB_PID")" >>"$DB_LOG" 2>&1 ||
    start_failed "mariadb" "$DB_LOG"
  pid_alive "$DB_PID" "$(db_mark)" || start_failed "mariadb" "$DB_LOG"
}

prepare_content() {
  rm -rf "$RUN/web" "$RUN/sftp" "$RUN/mail"
  mkdir -p "$RUN/web" "$RUN/sftp/results" "$RUN/sftp/installer" "$RUN/mail"
  cp -R "$HERE/web/." "$RUN/web/"
  mkdir -p "$RUN/web/json" "$RUN/web/latex" "$RUN/web/ftp"
  # The self-test's transfer file, by SFTP and under /ftp/ on the web host.
  printf 'ToviToviNote transfer test\n' >"$RUN/web/ftp/토비토비_ftp_test.txt"
  cp "$RUN/web/ftp/토비토비_ftp_test.txt" "$RUN/sftp/"
  # ... also in the folder the development settings name for it ("SFTPPH").
  cp "$RUN/web/ftp/토비토비_ftp_test.txt" "$RUN/sftp/installer/"
  # The self-test's conversion job (SYSTEM_TEST_JOB_ID): a two-column result.
  cp "$HERE/web/json/demo-result-0003.json" "$RUN/web/json/2026_01_15_systemtest00000000001.json"
  rm -rf "$RUN/ocr"
  mkdir -p "$RUN/ocr/results" "$RUN/ocr/uploads" "$RUN/ocr/read"
  # The demo member's job in "해독중" has its result ready at the OCR service.
  cp -R "$HERE/ocr/results/." "$RUN/ocr/results/"
  if [[ -f $PROJECT/data/latex_replacements_26.json ]]; then
    cp "$PROJECT/data/latex_replacements_26.json" "$RUN/web/latex/"
  fi
}

env_value() {
  if [[ $1 =~ ^[A-Za-z0-9_./:@+=,-]*$ ]]; then printf '%s' "$1"; else printf "'%s'" "${1//\'/\'\\\'\'}"; fi
}

write_env() {
  local out=$1 fp
  fp=$("$PY" "$TOOL" fingerprint "$HERE/keys/ssh_host_ed25519_key.pub")
  {
    echo "# Written by standins.sh start; removed by stop."
    printf 'export %s=%s\n' \
      TOVI_STANDIN_PORT_BASE "$BASE" \
      TOVI_STANDIN_CA "$(env_value "$RUN/tls/ca.pem")" \
      TOVI_GATEWAY_URL "https://127.0.0.1:$((BASE + 443))/sql_gateway.php" \
      TOVI_GATEWAY_KEY "dev-gateway-key" \
      TOVI_WEB_HOST "127.0.0.1:$((BASE + 444))" \
      TOVI_WEB_ROOT "$(env_value "$RUN/web")" \
      TOVI_BADCERT_HOST "127.0.0.1:$((BASE + 445))" \
      TOVI_SFTP_HOST "127.0.0.1" \
      TOVI_SFTP_PORT "$((BASE + 22))" \
      TOVI_SFTP_USER "tovi" \
      TOVI_SFTP_PASS "tovi-dev-sftp" \
      TOVI_SFTP_ROOT "$(env_value "$RUN/sftp")" \
      TOVI_SFTP_HOST_KEY "$fp" \
      TOVI_VISION_URL "https://127.0.0.1:$((BASE + 447))/v1/images:annotate" \
      TOVI_VISION_TOKEN_URL "https://127.0.0.1:$((BASE + 447))/token" \
      TOVI_VISION_KEY "$(env_value "$HERE/keys/vision_service_account.pem")" \
      TOVI_VISION_CLIENT_EMAIL "vision-dev@tovi-dev.iam.example" \
      TOVI_CONTROL_URL "http://127.0.0.1:$((BASE + 80))" \
      TOVI_SMTP_HOST "127.0.0.1" \
      TOVI_SMTP_PORT "$((BASE + 25))" \
      TOVI_SMTP_USER "support@tovi.test" \
      TOVI_SMTP_PASS "tovi-dev-smtp" \
      TOVI_MAIL_API_KEY "dev-mail-api-key" \
      TOVI_SYSTEM_TEST_JOB_ID "2026_01_15_systemtest00000000001" \
      TOVI_OCR_URL "https://127.0.0.1:$((BASE + 446))/v3/pdf/" \
      TOVI_OCR_APP_ID "tovi-dev-app" \
      TOVI_OCR_APP_KEY "dev-ocr-app-key" \
      TOVI_OCR_RESULTS "$(env_value "$RUN/ocr/results")" \
      TOVI_OCR_UPLOADS "$(env_value "$RUN/ocr/uploads")" \
      TOVI_DB_SOCKET "$(env_value "$(db_socket)")" \
      TOVI_DB_NAME "tovitovinote" \
      TOVI_DB_USER "$(env_value "$(id -un)")" \
      TOVI_DB_PORT "$((BASE + 306))" \
      TOVI_MX_RESOLVER "127.0.0.1:$((BASE + 53))" \
      TOVI_MAILBOX "$(env_value "$RUN/mail")"
  } >"$out"
}

cmd_start() {
  [[ $BASE =~ ^[0-9]+$ ]] && ((BASE >= 1024 && BASE + 447 <= 65535)) ||
    die "TOVI_STANDIN_PORT_BASE must be a number from 1024 to 65088 (got '$BASE')"
  if all_running; then
    local running
    running=$(<"$RUN/base")
    if [[ -n ${TOVI_STANDIN_PORT_BASE:-} && $running != "$BASE" ]]; then
      die "already running on port base $running, not $BASE; run '$0 stop' first"
    fi
    say "already running on port base $running ($ENV_FILE)"
    return 0
  fi
  # Whatever is left of an earlier run goes first.
  cmd_stop >/dev/null
  local busy
  if ! busy=$("$PY" "$TOOL" busy-ports "$BASE"); then
    die "ports already in use on 127.0.0.1: $busy (choose another TOVI_STANDIN_PORT_BASE)"
  fi
  command -v mariadb-install-db >/dev/null && [[ -x /usr/sbin/mariadbd ]] ||
    die "MariaDB is not installed (run scripts/setup.sh)"
  [[ -x $PY ]] || die "$PY is missing (run scripts/setup.sh)"
  mkdir -p "$RUN"
  echo "$BASE" >"$RUN/base"

  ensure_certs
  start_mariadb
  "$PY" "$TOOL" reseed "$HERE" "$RUN" "$BASE" "$(db_socket)" >"$RUN/reseed.log" 2>&1 ||
    start_failed "loading the demo data" "$RUN/reseed.log"
  prepare_content

  : >"$SVC_LOG"
  nohup "$PY" "$HERE/py/serve.py" --root "$HERE" --run "$RUN" --base "$BASE" \
    --db-socket "$(db_socket)" >>"$SVC_LOG" 2>&1 </dev/null &
  echo $! >"$SVC_PID"
  write_env "$RUN/env.sh.new"
  if ! "$PY" "$TOOL" probe "$RUN/env.sh.new" "$RUN" "$START_TIMEOUT" "$(<"$SVC_PID")" >>"$SVC_LOG" 2>&1 ||
    ! pid_alive "$SVC_PID" "$(svc_mark)"; then
    rm -f "$RUN/env.sh.new"
    start_failed "services" "$SVC_LOG"
  fi
  mv "$RUN/env.sh.new" "$ENV_FILE"
  say "running on port base $BASE; addresses in $ENV_FILE"
}

case ${1:-} in
  start) cmd_start ;;
  stop) cmd_stop ;;
  status) cmd_status ;;
  *)
    echo "usage: $0 start|stop|status" >&2
    exit 2
    ;;
esac
