"""The math OCR service: multipart upload, status by document id (scripted per test), result files.

    POST {OCR}            multipart "options_json" + "file"; answers {"pdf_id": ...}
    GET  {OCR}<id>        status; follows the script set through the control API
    GET  {OCR}<id>.lines.mmd.json   the file <results>/<id>.lines.mmd.json

{OCR} is "/v3/pdf/". Every request needs the headers "app_id" and "app_key" of the development
settings; a wrong or missing one gets 401. Recordings say whether the key matched, never the key.
"""

import email.parser
import email.policy
import hashlib
import hmac
import json
import os
import re
import threading
import time
import urllib.parse
import uuid

from http_base import StandinHandler

PREFIX = "/v3/pdf/"
RESULT_SUFFIX = ".lines.mmd.json"
ID_RE = re.compile(r"^[A-Za-z0-9_-]{1,100}$")


class Scripts:
    """Status replies per document id ("*" for any id); the last reply repeats once reached."""

    def __init__(self):
        self._lock = threading.Lock()
        self._scripts = {}
        self._uploads = {}

    def set(self, pdf_id, replies):
        with self._lock:
            self._scripts[pdf_id] = {"replies": list(replies), "next": 0}

    def clear(self):
        with self._lock:
            self._scripts.clear()
            self._uploads.clear()

    def next_reply(self, pdf_id):
        with self._lock:
            script = self._scripts.get(pdf_id) or self._scripts.get("*")
            if script is None:
                return None
            i = min(script["next"], len(script["replies"]) - 1)
            script["next"] += 1
            return script["replies"][i]

    def note_upload(self, pdf_id, name):
        with self._lock:
            self._uploads[pdf_id] = name

    def upload_name(self, pdf_id):
        with self._lock:
            return self._uploads.get(pdf_id)


def check_replies(replies):
    """Checks a script's reply list; raises ValueError naming what is wrong."""
    if not isinstance(replies, list) or not replies:
        raise ValueError("\"replies\" must be a non-empty array")
    for r in replies:
        if not isinstance(r, dict) or not ({"json", "body", "stall"} & r.keys()):
            raise ValueError("each reply needs \"json\", \"body\" or \"stall\"")
        if "body" in r and not isinstance(r["body"], str):
            raise ValueError("\"body\" must be text")
        if "stall" in r and (not isinstance(r["stall"], (int, float)) or r["stall"] < 0):
            raise ValueError("\"stall\" must be a number of seconds")
        if "status" in r and (not isinstance(r["status"], int) or not 100 <= r["status"] <= 599):
            raise ValueError("\"status\" must be an HTTP status")


def parse_multipart(content_type, body):
    """The parts of a multipart/form-data body, in order: (name, filename or None, bytes)."""
    head = f"Content-Type: {content_type}\r\nMIME-Version: 1.0\r\n\r\n".encode("latin-1")
    msg = email.parser.BytesParser(policy=email.policy.HTTP).parsebytes(head + body)
    if not msg.is_multipart():
        raise ValueError("not a multipart body")
    parts = []
    for part in msg.iter_parts():
        disposition = part.get("Content-Disposition", "")
        if not disposition.startswith("form-data"):
            raise ValueError("a part without form-data disposition")
        parts.append((part.get_param("name", header="content-disposition"), part.get_filename(),
                      part.get_payload(decode=True) or b""))
    return parts


class OcrHandler(StandinHandler):
    def _keys_ok(self):
        cfg = self.ctx.config
        app_id = self.headers.get("app_id", "")
        app_key = self.headers.get("app_key", "")
        return (hmac.compare_digest(app_id.encode(), cfg["ocr_app_id"].encode()),
                hmac.compare_digest(app_key.encode(), cfg["ocr_app_key"].encode()))

    def _record(self, record):
        id_ok, key_ok = self._keys_ok()
        record.update({"path": self.path, "app_id_ok": id_ok, "app_key_ok": key_ok})
        self.ctx.recorder.add("ocr", record)
        return id_ok and key_ok

    def do_GET(self):
        path = urllib.parse.unquote(urllib.parse.urlsplit(self.path).path)
        if not path.startswith(PREFIX):
            self._record({"method": "GET", "kind": "other"})
            self.send_json(404, {"error": "not found"})
            return
        name = path[len(PREFIX):]
        if name.endswith(RESULT_SUFFIX):
            self._result(name[:-len(RESULT_SUFFIX)])
        else:
            self._status(name)

    def _status(self, pdf_id):
        ok = self._record({"method": "GET", "kind": "status", "pdf_id": pdf_id})
        if not ok:
            self.send_json(401, {"error": "invalid app_id or app_key"})
            return
        reply = self.ctx.ocr_scripts.next_reply(pdf_id)
        if reply is None:
            reply = {"json": {"status": "completed", "percent_done": 100, "num_pages": 1,
                              "num_pages_completed": 1,
                              "input_file": self.ctx.ocr_scripts.upload_name(pdf_id) or ""}}
        if "stall" in reply:
            time.sleep(reply["stall"])
            self.close_connection = True
            return
        status = reply.get("status", 200)
        if "json" in reply:
            self.send_json(status, reply["json"])
        else:
            self.send_text(status, reply["body"], "text/plain; charset=utf-8")

    def _result(self, pdf_id):
        ok = self._record({"method": "GET", "kind": "result", "pdf_id": pdf_id})
        setting = self.ctx.modes.take("ocr", urllib.parse.urlsplit(self.path).path)
        if setting is not None:
            self.answer_forced(setting)
            return
        if not ok:
            self.send_json(401, {"error": "invalid app_id or app_key"})
            return
        path = os.path.join(self.ctx.config["ocr_results"], pdf_id + RESULT_SUFFIX)
        if not ID_RE.match(pdf_id) or not os.path.isfile(path):
            self.send_json(404, {"error": "no result for this document"})
            return
        with open(path, "rb") as f:
            self.send_text(200, f.read())

    def do_POST(self):
        body = self.read_body()
        path = urllib.parse.urlsplit(self.path).path
        record = {"method": "POST", "kind": "upload", "content_type": self.headers.get("Content-Type", "")}
        try:
            parts = parse_multipart(record["content_type"], body)
        except (ValueError, TypeError) as exc:
            parts = None
            record["parse_error"] = str(exc)
        if parts is not None:
            record["parts"] = [name for name, _, _ in parts]
            for name, filename, data in parts:
                if name == "options_json":
                    record["options_json"] = data.decode("utf-8", errors="replace")
                elif name == "file":
                    record["filename"] = filename
                    record["file_size"] = len(data)
                    record["file_sha256"] = hashlib.sha256(data).hexdigest()
        id_ok, key_ok = self._keys_ok()
        setting = self.ctx.modes.take("ocr", path)
        answer = None if setting is not None else self._accept(path, parts, record, id_ok and key_ok)
        if answer is not None and "pdf_id" in answer[1]:
            record["pdf_id"] = answer[1]["pdf_id"]
        self._record(record)
        if setting is not None:
            self.answer_forced(setting)
        else:
            self.send_json(*answer)

    def _accept(self, path, parts, record, keys_ok):
        """(status, reply) for an upload; stores the accepted file under its new id."""
        if not keys_ok:
            return 401, {"error": "invalid app_id or app_key"}
        if path.rstrip("/") != PREFIX.rstrip("/"):
            return 404, {"error": "not found"}
        if parts is None or record.get("parts") != ["options_json", "file"]:
            return 400, {"error": "expected the parts options_json and file"}
        try:
            options = json.loads(record["options_json"])
        except ValueError:
            options = None
        if not isinstance(options, dict):
            return 400, {"error": "options_json must be a JSON object"}
        data = next(data for name, _, data in parts if name == "file")
        # As the service does: what is not a PDF gets an error, not a document id.
        if not data.startswith(b"%PDF-"):
            return 400, {"error": "the file is not a PDF"}
        pdf_id = time.strftime("%Y_%m_%d_") + uuid.uuid4().hex[:20]
        uploads = self.ctx.config["ocr_uploads"]
        os.makedirs(uploads, exist_ok=True)
        with open(os.path.join(uploads, pdf_id + ".pdf"), "wb") as f:
            f.write(data)
        self.ctx.ocr_scripts.note_upload(pdf_id, record.get("filename") or "")
        return 200, {"pdf_id": pdf_id}
