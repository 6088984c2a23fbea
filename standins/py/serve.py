"""Runs every Python stand-in in one process: SQL gateway, web host, bad-cert host, SFTP, SMTP, vision,
DNS, control API.

Started by standins.sh; SIGTERM ends it. One process keeps modes and recordings in one place.
"""

import argparse
import logging
import os
import signal
import sys
import threading

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from common import Context  # noqa: E402
from control import ControlHandler  # noqa: E402
from gateway import GatewayHandler  # noqa: E402
from http_base import StandinServer, server_tls_context  # noqa: E402
from ocr import OcrHandler, Readings, Scripts  # noqa: E402
from resolver import DnsServer  # noqa: E402
from sftp import SftpServer  # noqa: E402
from smtp import SmtpServer  # noqa: E402
from vision import VisionHandler, VisionState  # noqa: E402
from web import WebHandler  # noqa: E402

import ports  # noqa: E402


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", required=True, help="the standins folder")
    parser.add_argument("--run", required=True, help="state folder (run/)")
    parser.add_argument("--base", type=int, required=True)
    parser.add_argument("--db-socket", required=True)
    args = parser.parse_args()

    logging.basicConfig(level=logging.INFO, stream=sys.stderr,
                        format="%(asctime)s - %(levelname)s - %(message)s")
    # paramiko logs each dropped session with a trace; a line is enough here.
    logging.getLogger("paramiko").setLevel(logging.CRITICAL)

    p = ports.for_base(args.base)
    tls_dir = os.path.join(args.run, "tls")
    ctx = Context({
        "gateway_key": ports.GATEWAY_KEY,
        "db_socket": args.db_socket,
        "db_name": ports.DB_NAME,
        "schema": os.path.join(args.root, "schema.sql"),
        "seed": os.path.join(args.root, "seed.sql"),
        "demo_seed": os.path.join(args.root, "demo.sql"),
        "seed_replacements": {"@@WEB_HOST@@": f"127.0.0.1:{p['web']}"},
        "web_root": os.path.join(args.run, "web"),
        "sftp_root": os.path.join(args.run, "sftp"),
        "sftp_user": ports.SFTP_USER,
        "sftp_pass": ports.SFTP_PASS,
        "sftp_host_key": os.path.join(args.root, "keys", "ssh_host_ed25519_key"),
        "ca": os.path.join(tls_dir, "ca.pem"),
        "ocr_app_id": ports.OCR_APP_ID,
        "ocr_app_key": ports.OCR_APP_KEY,
        "ocr_results": os.path.join(args.run, "ocr", "results"),
        "ocr_uploads": os.path.join(args.run, "ocr", "uploads"),
        "ocr_read": os.path.join(args.run, "ocr", "read"),
        "mail_api_key": ports.MAIL_API_KEY,
        "mailbox": os.path.join(args.run, "mail"),
        "vision": VisionState(os.path.join(args.root, "keys", "vision_service_account.pem")),
    })
    ctx.ocr_scripts = Scripts()
    ctx.ocr_readings = Readings()
    trusted = server_tls_context(os.path.join(tls_dir, "server.pem"),
                                 os.path.join(tls_dir, "server.key"))
    untrusted = server_tls_context(os.path.join(tls_dir, "badcert.pem"),
                                   os.path.join(tls_dir, "badcert.key"))
    servers = [
        StandinServer(("127.0.0.1", p["gateway"]), GatewayHandler, ctx, trusted, "gateway"),
        StandinServer(("127.0.0.1", p["web"]), WebHandler, ctx, trusted, "web"),
        StandinServer(("127.0.0.1", p["badcert"]), WebHandler, ctx, untrusted, "badcert"),
        StandinServer(("127.0.0.1", p["vision"]), VisionHandler, ctx, trusted, "vision"),
        StandinServer(("127.0.0.1", p["control"]), ControlHandler, ctx, None, "control"),
        StandinServer(("127.0.0.1", p["ocr"]), OcrHandler, ctx, trusted, "ocr"),
        SftpServer(ctx, p["sftp"]),
        SmtpServer(ctx, p["smtp"], trusted, ports.SMTP_USER, ports.SMTP_PASS),
        DnsServer(ctx, p["dns"]),
    ]
    for server in servers:
        threading.Thread(target=server.serve_forever, daemon=True).start()

    stop = threading.Event()
    signal.signal(signal.SIGTERM, lambda *_: stop.set())
    signal.signal(signal.SIGINT, lambda *_: stop.set())
    logging.info("stand-ins listening on base %d", args.base)
    while not stop.wait(0.2):
        pass
    # Each shutdown waits for its loop's next poll; side by side that is one wait, not five.
    closing = [threading.Thread(target=server.shutdown) for server in servers]
    for thread in closing:
        thread.start()
    for thread in closing:
        thread.join(5)
    logging.info("stand-ins stopped")


if __name__ == "__main__":
    main()
