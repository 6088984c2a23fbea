"""The product's web host: serves files under the web root (result files, rule set, installer)."""

import mimetypes
import os
import posixpath
import urllib.parse

from http_base import StandinHandler


def local_path(root, url_path):
    """The file under root that a URL path names, or None when the path leaves root.

    The path is split into segments before anything is decoded, so an encoded "/" or ".." stays
    inside its one segment, as a name no file can have.
    """
    raw = posixpath.normpath("/" + urllib.parse.urlsplit(url_path).path)
    parts = [urllib.parse.unquote(p) for p in raw.split("/") if p]
    if not parts or any("/" in p or "\x00" in p or p in (".", "..") for p in parts):
        return None
    return os.path.join(root, *parts)


class WebHandler(StandinHandler):
    def _record(self, method, body):
        self.ctx.recorder.add(self.server.service, {
            "method": method,
            "path": self.path,
            "headers": {k: v for k, v in self.headers.items()},
            "body": body.decode("utf-8", errors="replace"),
        })

    def _file_for(self):
        cfg = self.ctx.config
        candidate = local_path(cfg["web_root"], self.path)
        if candidate and os.path.isfile(candidate):
            return candidate
        # Result files the poller put by SFTP are served under /json/ as well.
        url_path = urllib.parse.urlsplit(self.path).path
        if url_path.startswith("/json/"):
            stored = local_path(os.path.join(cfg["sftp_root"], "results"), url_path[len("/json"):])
            if stored and os.path.isfile(stored):
                return stored
        return None

    def _get(self, head):
        self._record("HEAD" if head else "GET", b"")
        setting = self.ctx.modes.take(self.server.service, urllib.parse.urlsplit(self.path).path)
        if setting is not None:
            self.answer_forced(setting, head)
            return
        path = self._file_for()
        if path is None:
            self.send_text(404, '{"error": "not found"}', head=head)
            return
        with open(path, "rb") as f:
            data = f.read()
        ctype = mimetypes.guess_type(path)[0] or "application/octet-stream"
        if ctype == "application/json" or ctype.startswith("text/"):
            ctype += "; charset=utf-8"
        self.send_text(200, data, ctype, head)

    def do_GET(self):
        self._get(False)

    def do_HEAD(self):
        self._get(True)

    def do_POST(self):
        body = self.read_body()
        self._record("POST", body)
        setting = self.ctx.modes.take(self.server.service, urllib.parse.urlsplit(self.path).path)
        if setting is not None:
            self.answer_forced(setting)
            return
        self.send_json(404, {"error": "not found"})
