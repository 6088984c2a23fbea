"""Helpers for standins.sh: host-key fingerprint, free-port check, readiness waits, reseeding."""

import argparse
import base64
import hashlib
import json
import os
import socket
import ssl
import sys
import time
import urllib.request

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import db  # noqa: E402
from envfile import read_env  # noqa: E402
import ports  # noqa: E402


def fingerprint(pub_path):
    """The key as OpenSSH prints it: SHA256:<base64 without padding>."""
    with open(pub_path) as f:
        blob = base64.b64decode(f.read().split()[1])
    return "SHA256:" + base64.b64encode(hashlib.sha256(blob).digest()).decode().rstrip("=")


def busy_ports(base):
    busy = []
    for name, port in ports.for_base(base).items():
        kind = socket.SOCK_DGRAM if name in ports.UDP else socket.SOCK_STREAM
        with socket.socket(socket.AF_INET, kind) as s:
            # As the services bind: connections of an earlier run in TIME_WAIT do not count.
            s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
            try:
                s.bind(("127.0.0.1", port))
            except OSError:
                busy.append(f"{name}:{port}")
    return busy


def _https(url, ca, body=None, timeout=3):
    ctx = ssl.create_default_context(cafile=ca)
    data = None if body is None else json.dumps(body).encode("utf-8")
    req = urllib.request.Request(url, data=data, headers={"Content-Type": "application/json"})
    try:
        with urllib.request.urlopen(req, timeout=timeout, context=ctx) as r:
            return r.status, r.read()
    except urllib.error.HTTPError as exc:
        return exc.code, exc.read()


def _probe_one(name, env, run_dir):
    ca = env["TOVI_STANDIN_CA"]
    if name == "control":
        with urllib.request.urlopen(env["TOVI_CONTROL_URL"] + "/health", timeout=3) as r:
            return r.status == 200
    if name == "gateway":
        status, body = _https(env["TOVI_GATEWAY_URL"], ca, {
            "sql": "SELECT 1 AS test_result", "params": None, "key": env["TOVI_GATEWAY_KEY"]})
        return status == 200 and json.loads(body) == [{"test_result": 1}]
    if name == "web":
        status, _ = _https(f"https://{env['TOVI_WEB_HOST']}/standin-probe", ca)
        return status == 404
    if name == "badcert":
        # Trusting the CA that signed it proves the host is up and shows that certificate.
        host, port = env["TOVI_BADCERT_HOST"].rsplit(":", 1)
        ctx = ssl.create_default_context(cafile=os.path.join(run_dir, "tls", "other-ca.pem"))
        with socket.create_connection((host, int(port)), timeout=3) as s:
            with ctx.wrap_socket(s, server_hostname=host):
                return True
    if name == "ocr":
        # Without the application headers the service must refuse.
        status, _ = _https(env["TOVI_OCR_URL"] + "standin-probe", ca)
        return status == 401
    if name == "vision":
        status, _ = _https(env["TOVI_VISION_TOKEN_URL"].rsplit("/", 1)[0] + "/standin-probe", ca, {})
        return status == 404
    if name == "smtp":
        with socket.create_connection(("127.0.0.1", int(env["TOVI_SMTP_PORT"])), timeout=3) as s:
            return s.recv(4).startswith(b"220")
    if name == "dns":
        return _mx_answered(int(env["TOVI_MX_RESOLVER"].rsplit(":", 1)[1]))
    if name == "sftp":
        with socket.create_connection((env["TOVI_SFTP_HOST"], int(env["TOVI_SFTP_PORT"])),
                                      timeout=3) as s:
            return s.recv(4).startswith(b"SSH-")
    raise ValueError(name)


def _mx_answered(port):
    from dnslib import QTYPE, DNSRecord
    query = DNSRecord.question("standin-probe.test", "MX")
    reply = DNSRecord.parse(query.send("127.0.0.1", port, timeout=2))
    return any(rr.rtype == QTYPE.MX for rr in reply.rr)


def probe(env_path, run_dir, timeout, pid):
    env = read_env(env_path)
    waiting = ["control", "gateway", "web", "badcert", "vision", "sftp", "ocr", "smtp", "dns"]
    deadline = time.monotonic() + timeout
    errors = {}
    while waiting and time.monotonic() < deadline:
        if not os.path.exists(f"/proc/{pid}"):
            print(f"the stand-in services (pid {pid}) ended during start-up", file=sys.stderr)
            return 1
        for name in list(waiting):
            try:
                if _probe_one(name, env, run_dir):
                    waiting.remove(name)
                    continue
                errors[name] = "unexpected answer"
            except Exception as exc:  # any failure means: not up yet
                errors[name] = str(exc)
        if waiting:
            time.sleep(0.3)
    if waiting:
        for name in waiting:
            print(f"stand-in {name} did not answer: {errors.get(name)}", file=sys.stderr)
        return 1
    # The probes themselves are no test's business.
    req = urllib.request.Request(env["TOVI_CONTROL_URL"] + "/reset", data=b"{}", method="POST")
    urllib.request.urlopen(req, timeout=3).close()
    return 0


def wait_db(socket_path, timeout, pid):
    deadline = time.monotonic() + timeout
    last = None
    while time.monotonic() < deadline:
        if not os.path.exists(f"/proc/{pid}"):
            print(f"MariaDB (pid {pid}) ended during start-up", file=sys.stderr)
            return 1
        try:
            conn = db.connect(socket_path)
            conn.cursor().execute("SELECT 1")
            conn.close()
            return 0
        except Exception as exc:  # not up yet
            last = exc
            time.sleep(0.3)
    print(f"MariaDB did not answer on {socket_path}: {last}", file=sys.stderr)
    return 1


def main():
    parser = argparse.ArgumentParser()
    sub = parser.add_subparsers(dest="cmd", required=True)
    p = sub.add_parser("fingerprint")
    p.add_argument("pub")
    p = sub.add_parser("busy-ports")
    p.add_argument("base", type=int)
    p = sub.add_parser("wait-db")
    p.add_argument("socket")
    p.add_argument("timeout", type=float)
    p.add_argument("pid", type=int)
    p = sub.add_parser("probe")
    p.add_argument("env")
    p.add_argument("run")
    p.add_argument("timeout", type=float)
    p.add_argument("pid", type=int)
    p = sub.add_parser("reseed")
    p.add_argument("root")
    p.add_argument("run")
    p.add_argument("base", type=int)
    p.add_argument("socket")
    args = parser.parse_args()

    if args.cmd == "fingerprint":
        print(fingerprint(args.pub))
        return 0
    if args.cmd == "busy-ports":
        busy = busy_ports(args.base)
        if busy:
            print(" ".join(busy))
            return 1
        return 0
    if args.cmd == "wait-db":
        return wait_db(args.socket, args.timeout, args.pid)
    if args.cmd == "probe":
        return probe(args.env, args.run, args.timeout, args.pid)
    if args.cmd == "reseed":
        web = ports.for_base(args.base)["web"]
        db.reseed(args.socket, ports.DB_NAME,
                  os.path.join(args.root, "schema.sql"), os.path.join(args.root, "seed.sql"),
                  {"@@WEB_HOST@@": f"127.0.0.1:{web}"})
        return 0
    return 2


if __name__ == "__main__":
    sys.exit(main())
