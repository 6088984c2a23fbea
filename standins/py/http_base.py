"""Threaded HTTP(S) server and the request handler every HTTP stand-in builds on.

The TLS handshake runs on the connection's own thread, so a slow or stalled client never holds up
the accept loop; each stalled request holds only its own thread.
"""

import json
import logging
import socket
import ssl
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

from common import DEFAULT_GARBAGE

log = logging.getLogger("standins")


def server_tls_context(cert_path, key_path):
    ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    ctx.minimum_version = ssl.TLSVersion.TLSv1_2
    ctx.load_cert_chain(cert_path, key_path)
    return ctx


class StandinServer(ThreadingHTTPServer):
    daemon_threads = True
    allow_reuse_address = True
    request_queue_size = 64

    def __init__(self, address, handler, context, tls=None, service=None):
        self.context = context
        self.tls = tls
        self.service = service
        super().__init__(address, handler)

    def finish_request(self, request, client_address):
        if self.tls is None:
            self.RequestHandlerClass(request, client_address, self)
            return
        request.settimeout(10)
        try:
            tls_sock = self.tls.wrap_socket(request, server_side=True)
        except (ssl.SSLError, OSError) as exc:
            # A client that refuses our certificate ends up here; nothing more to do.
            log.info("%s: TLS handshake with %s failed: %s", self.service, client_address[0], exc)
            return
        try:
            self.RequestHandlerClass(tls_sock, client_address, self)
        finally:
            try:
                tls_sock.close()
            except OSError:
                pass


class StandinHandler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    # Idle keep-alive connections give their thread back after this long.
    timeout = 30
    server_version = "ToviStandin/1"

    @property
    def ctx(self):
        return self.server.context

    def log_message(self, fmt, *args):
        log.info("%s: %s %s", self.server.service, self.client_address[0], fmt % args)

    def read_body(self):
        if self.headers.get("Transfer-Encoding", "").lower() == "chunked":
            chunks = []
            while True:
                size_line = self.rfile.readline(1024)
                size = int(size_line.split(b";")[0].strip() or b"0", 16)
                if size == 0:
                    while self.rfile.readline(1024) not in (b"\r\n", b"\n", b""):
                        pass
                    break
                chunks.append(self.rfile.read(size))
                self.rfile.readline(1024)
            return b"".join(chunks)
        length = int(self.headers.get("Content-Length") or 0)
        return self.rfile.read(length) if length > 0 else b""

    def send_text(self, status, body, content_type="application/json; charset=utf-8", head=False):
        data = body.encode("utf-8") if isinstance(body, str) else body
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        if not head:
            self.wfile.write(data)

    def send_json(self, status, value):
        self.send_text(status, json.dumps(value, ensure_ascii=False))

    def answer_forced(self, setting, head=False):
        """Answers as a /mode setting says instead of the normal behaviour."""
        mode = setting["mode"]
        if mode == "stall":
            # Hold the connection without a byte of reply, then drop it.
            self.wfile.flush()
            time.sleep(setting["seconds"])
            self.close_connection = True
            try:
                self.connection.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass
        elif mode == "drip":
            # A reply that never stalls for long but never ends in time: one byte of the
            # body (default "[]") every "seconds".
            body = setting.get("body", "[]").encode("utf-8")
            self.send_response(200)
            self.send_header("Content-Type", "application/json; charset=utf-8")
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            try:
                for byte in body:
                    self.wfile.write(bytes([byte]))
                    self.wfile.flush()
                    time.sleep(setting["seconds"])
            except OSError:
                pass
            self.close_connection = True
        elif mode == "status":
            self.send_text(setting["status"], setting.get("body", ""), "text/plain; charset=utf-8", head)
        elif mode == "garbage":
            self.send_text(200, setting.get("body", DEFAULT_GARBAGE), "text/html; charset=utf-8", head)
        elif mode == "body":
            self.send_text(200, setting["body"], setting.get("content_type", "application/json; charset=utf-8"),
                           head)
        elif mode == "huge":
            self._huge(setting["bytes"], head)

    def _huge(self, size, head):
        """Status 200 and a JSON array of `size` bytes (blanks between the brackets), streamed."""
        self.send_response(200)
        self.send_header("Content-Type", "application/json; charset=utf-8")
        self.send_header("Content-Length", str(size))
        self.end_headers()
        if head:
            return
        self.close_connection = True
        chunk = b" " * 65536
        try:
            self.wfile.write(b"[")
            left = size - 2
            while left > 0:
                n = min(left, len(chunk))
                self.wfile.write(chunk[:n])
                left -= n
            self.wfile.write(b"]")
            self.wfile.flush()
        except OSError:
            pass
