"""The product's web host: serves files under the web root (result files, rule set, installer).

It also stands in for the image host: a picture asked for with a crop query (height=, width=,
top_left_y=, top_left_x=) is cut on request like the real host does; without a query the whole
page picture is served.
"""

import hmac
import json
import mimetypes
import os
import posixpath
import re
import socket
import ssl
import urllib.error
import urllib.parse
import urllib.request

CROP_KEYS = ("height", "width", "top_left_y", "top_left_x")

import db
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


SAVE_PATH = "/save_json_data.php"
MAIL_API_PATH = "/api/send_email_api.php"
SAVE_FIELDS = ["pdfid", "mathapi_url", "filename", "app_id", "app_key"]
ID_RE = re.compile(r"^[A-Za-z0-9_-]{1,100}$")
NAME_RE = re.compile(r"^[A-Za-z0-9_-]{1,100}\.json$")


def fetch_result(url, app_id, app_key, ca, timeout=20):
    """(status, body) of the OCR service's result document; status 0 when nothing came."""
    ctx = ssl.create_default_context(cafile=ca)
    req = urllib.request.Request(url, headers={"app_id": app_id, "app_key": app_key})
    try:
        with urllib.request.urlopen(req, timeout=timeout, context=ctx) as r:
            return r.status, r.read()
    except urllib.error.HTTPError as exc:
        return exc.code, exc.read()
    except (urllib.error.URLError, OSError) as exc:
        return 0, str(exc).encode()


# Member site pages that take a posted form (account pages, web scan, login).
SITE_PATHS = ("/usr/", "/pwah/index.php", "/login.php")
POINT_PATH = "/api/get_point.php"
AUTOPAY_PATH = "/api/autopay/auto_payment.php"
BALANCE_SQL = (
    "SELECT (SELECT COUNT(*) FROM `태그토비토비노트회원` WHERE `id` = ?) AS members,"
    " (SELECT COALESCE(SUM(`충전포인트`), 0) FROM `태그토비토비노트충전내역` WHERE `id` = ?) AS credited,"
    " (SELECT COALESCE(SUM(`포인트`), 0) FROM `태그토비토비노트작업목록` WHERE `id` = ?) AS charged")


def member_balance(ctx, member):
    """The member's points as the service keeps them: every credit (sign-up, purchases) less every
    charge on the member's jobs; None when there is no such member."""
    [row] = db.run(ctx.config["db_socket"], ctx.config["db_name"], BALANCE_SQL, [member] * 3)
    return int(row["credited"]) - int(row["charged"]) if row["members"] else None


class WebHandler(StandinHandler):
    def _site_page(self, method, body):
        """Records the posted fields of a member site page and answers with a plain page."""
        form = urllib.parse.parse_qsl(body.decode("utf-8", errors="replace"), keep_blank_values=True)
        self.ctx.recorder.add(self.server.service, {
            "method": method, "path": self.path,
            "content_type": self.headers.get("Content-Type", ""),
            "fields": [k for k, _ in form],
            "form": {k: v for k, v in form},
        })
        self.send_text(200, "<!DOCTYPE html><html><body>ok</body></html>", "text/html; charset=utf-8")

    def _get_point(self, body):
        form = dict(urllib.parse.parse_qsl(body.decode("utf-8", errors="replace"), keep_blank_values=True))
        self.ctx.recorder.add(self.server.service, {"method": "POST", "path": self.path, "form": form})
        setting = self.ctx.modes.take(self.server.service, POINT_PATH)
        if setting is not None:
            self.answer_forced(setting)
            return
        # Balances set through the control API win; every other member's comes from the database.
        member = form.get("id", "")
        points = self.ctx.config.get("points", {})
        balance = points[member] if member in points else member_balance(self.ctx, member)
        if balance is not None:
            self.send_json(200, {"success": True, "point": balance})
        else:
            self.send_json(200, {"success": False, "error": "unknown member"})

    def _save_json_data(self, body):
        """Fetches a result from the OCR service and keeps it where /json/ serves it."""
        form = urllib.parse.parse_qsl(body.decode("utf-8", errors="replace"), keep_blank_values=True)
        values = dict(form)
        key_ok = hmac.compare_digest(values.get("app_key", "").encode(),
                                     self.ctx.config["ocr_app_key"].encode())
        self.ctx.recorder.add(self.server.service, {
            "method": "POST", "path": self.path,
            "fields": [k for k, _ in form],
            "form": {k: v for k, v in form if k != "app_key"},
            "app_key_ok": key_ok,
        })
        setting = self.ctx.modes.take(self.server.service, SAVE_PATH)
        if setting is not None:
            self.answer_forced(setting)
            return
        missing = [f for f in SAVE_FIELDS if not values.get(f)]
        if missing:
            self.send_json(200, {"success": False, "error": "missing " + ", ".join(missing)})
            return
        url = values["mathapi_url"]
        if (not ID_RE.match(values["pdfid"]) or not NAME_RE.match(values["filename"])
                or not url.startswith("https://127.0.0.1:")):
            self.send_json(200, {"success": False, "error": "invalid pdfid, filename or mathapi_url"})
            return
        status, data = fetch_result(url + values["pdfid"] + ".lines.mmd.json", values["app_id"],
                                    values["app_key"], self.ctx.config["ca"])
        if status != 200:
            self.send_json(200, {"success": False, "error": f"OCR result not available ({status})"})
            return
        folder = os.path.join(self.ctx.config["web_root"], "json")
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, values["filename"]), "wb") as f:
            f.write(data)
        self.send_json(200, {"success": True, "file_size": len(data)})

    def _send_email_api(self, body):
        """Records the mail request (the key only as right or wrong) and answers success."""
        try:
            request = json.loads(body.decode("utf-8"))
        except (UnicodeDecodeError, ValueError):
            request = None
        fields = request if isinstance(request, dict) else {}
        key_ok = hmac.compare_digest(str(fields.get("api_key", "")).encode(),
                                     self.ctx.config["mail_api_key"].encode())
        self.ctx.recorder.add(self.server.service, {
            "method": "POST", "path": self.path,
            "keys": sorted(fields.keys()),
            "mail": {k: v for k, v in fields.items() if k != "api_key"},
            "api_key_ok": key_ok,
        })
        setting = self.ctx.modes.take(self.server.service, MAIL_API_PATH)
        if setting is not None:
            self.answer_forced(setting)
            return
        if not key_ok:
            self.send_json(200, {"success": False, "error": "invalid api key"})
            return
        self.send_json(200, {"success": True})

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

    def _crop_query(self):
        query = urllib.parse.parse_qs(urllib.parse.urlsplit(self.path).query)
        if not any(k in query for k in CROP_KEYS):
            return None
        try:
            return {k: int(query.get(k, ["0"])[0]) for k in CROP_KEYS}
        except ValueError:
            return {}

    def _get(self, head):
        self._record("HEAD" if head else "GET", b"")
        setting = self.ctx.modes.take(self.server.service, urllib.parse.urlsplit(self.path).path)
        if setting is not None and setting["mode"] not in ("nolength", "short"):
            self.answer_forced(setting, head)
            return
        path = self._file_for()
        if path is not None and setting is not None:
            self._send_file_badly(path, setting["mode"], head)
            return
        if path is None:
            self.send_text(404, '{"error": "not found"}', head=head)
            return
        with open(path, "rb") as f:
            data = f.read()
        crop = self._crop_query()
        if crop is not None and os.path.splitext(path)[1].lower() in (".jpg", ".jpeg", ".png"):
            data = cut_picture(data, os.path.splitext(path)[1].lower(), crop)
            if data is None:
                self.send_text(400, '{"error": "bad crop"}', head=head)
                return
        ctype = mimetypes.guess_type(path)[0] or "application/octet-stream"
        # A web host serves a stored result as plain "application/json" (the
        # program takes it as stored only then); text files with their charset.
        if ctype.startswith("text/"):
            ctype += "; charset=utf-8"
        self.send_text(200, data, ctype, head)

    def _send_file_badly(self, path, mode, head):
        """The file's bytes without a Content-Length (ended by closing), or announced 100 bytes longer."""
        with open(path, "rb") as f:
            data = f.read()
        self.send_response(200)
        self.send_header("Content-Type", "application/octet-stream")
        if mode == "short":
            self.send_header("Content-Length", str(len(data) + 100))
        self.send_header("Connection", "close")
        self.end_headers()
        self.close_connection = True
        if not head:
            try:
                self.wfile.write(data)
                self.wfile.flush()
                self.connection.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass

    def do_GET(self):
        path = urllib.parse.urlsplit(self.path).path
        if self.server.service == "web" and path == AUTOPAY_PATH:
            self._record("GET", b"")
            self.send_json(200, {"success": True})
            return
        if self.server.service == "web" and path in SITE_PATHS:
            self._site_page("GET", urllib.parse.urlsplit(self.path).query.encode())
            return
        self._get(False)

    def do_HEAD(self):
        self._get(True)

    def do_POST(self):
        body = self.read_body()
        path = urllib.parse.urlsplit(self.path).path
        if path == SAVE_PATH and self.server.service == "web":
            self._save_json_data(body)
            return
        if path == POINT_PATH and self.server.service == "web":
            self._get_point(body)
            return
        if path in SITE_PATHS and self.server.service == "web":
            self._site_page("POST", body)
            return
        if path == MAIL_API_PATH and self.server.service == "web":
            self._send_email_api(body)
            return
        self._record("POST", body)
        setting = self.ctx.modes.take(self.server.service, urllib.parse.urlsplit(self.path).path)
        if setting is not None:
            self.answer_forced(setting)
            return
        self.send_json(404, {"error": "not found"})


def cut_picture(data, ext, crop):
    """The region of the picture as the image host would cut it, or None for a bad region."""
    import cv2  # only the picture paths need it
    import numpy

    if not crop:
        return None
    img = cv2.imdecode(numpy.frombuffer(data, numpy.uint8), cv2.IMREAD_COLOR)
    if img is None:
        return None
    x0, y0 = max(crop["top_left_x"], 0), max(crop["top_left_y"], 0)
    x1 = min(crop["top_left_x"] + crop["width"], img.shape[1])
    y1 = min(crop["top_left_y"] + crop["height"], img.shape[0])
    if x1 <= x0 or y1 <= y0:
        return None
    ok, out = cv2.imencode(".png" if ext == ".png" else ".jpg", img[y0:y1, x0:x1])
    return out.tobytes() if ok else None
