"""Control API (plain HTTP): tests set answer modes, read recordings, reset and reseed through it."""

import json
import logging
import threading
import urllib.parse

import db
import ocr
from common import ModeError, parse_mode
from http_base import StandinHandler

log = logging.getLogger("standins")

RECORDED_SERVICES = {"gateway", "web", "badcert", "sftp", "ocr", "vision", "smtp", "dns"}

# One reseed at a time: two overlapping ones would drop each other's tables.
_reseed_lock = threading.Lock()


class ControlHandler(StandinHandler):
    def do_GET(self):
        url = urllib.parse.urlsplit(self.path)
        if url.path == "/health":
            self.send_json(200, {"ok": True})
            return
        if url.path == "/requests":
            query = urllib.parse.parse_qs(url.query)
            service = (query.get("service") or [""])[0]
            if service not in RECORDED_SERVICES:
                self.send_json(400, {"error": "service must be one of "
                                     + ", ".join(sorted(RECORDED_SERVICES))})
                return
            self.send_json(200, self.ctx.recorder.get(service))
            return
        self.send_json(404, {"error": "not found"})

    def _vision_reply(self, raw):
        """{"reply": {...}} or {"file": "path of a JSON reply"}; {} brings back the default."""
        try:
            body = json.loads(raw.decode("utf-8") or "{}")
            if not isinstance(body, dict):
                raise ValueError("body must be a JSON object")
            if "file" in body:
                with open(body["file"], encoding="utf-8") as f:
                    reply = json.load(f)
            else:
                reply = body.get("reply")
            if reply is not None and not isinstance(reply, dict):
                raise ValueError("the reply must be a JSON object")
        except (OSError, UnicodeDecodeError, ValueError, TypeError) as exc:
            self.send_json(400, {"error": str(exc)})
            return
        state = self.ctx.config["vision"]
        if reply is None:
            state.reset()
        else:
            state.set_reply(reply)
        self.send_json(200, {"ok": True})

    def do_POST(self):
        raw = self.read_body()
        path = urllib.parse.urlsplit(self.path).path
        if path == "/reset":
            self.ctx.modes.clear()
            self.ctx.recorder.clear()
            self.ctx.config["vision"].reset()
            self.ctx.ocr_scripts.clear()
            self.ctx.config.pop("points", None)
            self.send_json(200, {"ok": True})
        elif path == "/web/points":
            # {"member id": balance, ...}: the balances /api/get_point.php gives from now on.
            try:
                points = json.loads(raw.decode("utf-8") or "null")
                if not isinstance(points, dict) or not all(
                        isinstance(v, int) and not isinstance(v, bool) for v in points.values()):
                    raise ValueError("body must map member ids to whole numbers")
            except (UnicodeDecodeError, ValueError) as exc:
                self.send_json(400, {"error": str(exc)})
                return
            self.ctx.config["points"] = points
            self.send_json(200, {"ok": True})
        elif path == "/ocr/script":
            try:
                setting = json.loads(raw.decode("utf-8") or "null")
                if not isinstance(setting, dict) or not isinstance(setting.get("pdf_id"), str):
                    raise ValueError("body must be {\"pdf_id\": id or \"*\", \"replies\": [...]}")
                ocr.check_replies(setting.get("replies"))
            except (UnicodeDecodeError, ValueError) as exc:
                self.send_json(400, {"error": str(exc)})
                return
            self.ctx.ocr_scripts.set(setting["pdf_id"], setting["replies"])
            self.send_json(200, {"ok": True})
        elif path == "/vision/reply":
            self._vision_reply(raw)
        elif path == "/mode":
            try:
                service, setting = parse_mode(json.loads(raw.decode("utf-8") or "null"))
            except (UnicodeDecodeError, ValueError) as exc:
                self.send_json(400, {"error": str(exc) if isinstance(exc, ModeError)
                                     else "body must be JSON"})
                return
            self.ctx.modes.set(service, setting)
            self.send_json(200, {"ok": True, "service": service, "mode": setting or {"mode": "normal"}})
        elif path == "/db/reseed":
            cfg = self.ctx.config
            try:
                with _reseed_lock:
                    db.reseed(cfg["db_socket"], cfg["db_name"], cfg["schema"], cfg["seed"],
                              cfg["seed_replacements"])
            except Exception as exc:  # the caller needs the reason, whatever failed
                log.error("reseed failed: %s", exc)
                self.send_json(500, {"error": str(exc)})
                return
            self.send_json(200, {"ok": True})
        elif path == "/db/demo":
            # What only the demo adds to the demo data (demo.sql): the tests keep the plain seed.
            cfg = self.ctx.config
            try:
                with _reseed_lock:
                    db.run_script(cfg["db_socket"], cfg["db_name"], cfg["demo_seed"])
            except Exception as exc:  # the caller needs the reason, whatever failed
                log.error("demo data failed: %s", exc)
                self.send_json(500, {"error": str(exc)})
                return
            self.send_json(200, {"ok": True})
        else:
            self.send_json(404, {"error": "not found"})
