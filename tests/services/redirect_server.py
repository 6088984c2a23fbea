"""A local HTTPS server that answers with redirects, for the web client's tests.

Usage: redirect_server.py CERT KEY. Prints "PORT PID" on its first line.
  /ok          200 "ok"
  /hops/N      N redirects (relative) ending at 200 "ok"
  /other       redirect to https://localhost:PORT/ok (another host name)
  /plain       redirect to http://127.0.0.1:PORT/ok
"""
import http.server
import os
import ssl
import sys


class Handler(http.server.BaseHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def redirect(self, location):
        self.send_response(302)
        self.send_header("Location", location)
        self.send_header("Content-Length", "0")
        self.end_headers()

    def do_GET(self):
        port = self.server.server_address[1]
        if self.path == "/ok":
            body = b"ok"
            self.send_response(200)
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)
        elif self.path.startswith("/hops/"):
            n = int(self.path.split("/")[2])
            self.redirect("/ok" if n <= 1 else "/hops/%d" % (n - 1))
        elif self.path == "/other":
            self.redirect("https://localhost:%d/ok" % port)
        elif self.path == "/plain":
            self.redirect("http://127.0.0.1:%d/ok" % port)
        else:
            self.send_response(404)
            self.send_header("Content-Length", "0")
            self.end_headers()


def main():
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(sys.argv[1], sys.argv[2])
    server.socket = context.wrap_socket(server.socket, server_side=True)
    print(server.server_address[1], os.getpid(), flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
