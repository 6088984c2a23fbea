"""The math OCR service: multipart upload, status by document id (scripted per test), result files.

    POST {OCR}            multipart "options_json" + "file"; answers {"pdf_id": ...}
    GET  {OCR}<id>        status; follows the script set through the control API
    GET  {OCR}<id>.lines.mmd.json   the file <results>/<id>.lines.mmd.json

{OCR} is "/v3/pdf/". Every request needs the headers "app_id" and "app_key" of the development
settings; a wrong or missing one gets 401. Recordings say whether the key matched, never the key.

An accepted PDF is read in the background (pdf_lines: its text layer, or Tesseract for a scan), for
the pages its "page_ranges" option names. Until its result is ready a status poll answers "split"
with the share of pages read; then "completed", or "error" for page ranges the document lacks or a
document in which nothing could be read. A result file a test put in <results> for the id, and a
script for the id, stand over what was read.
"""

import email.parser
import email.policy
import hashlib
import hmac
import json
import logging
import os
import re
import threading
import time
import urllib.parse
import uuid

import pdf_lines
from http_base import StandinHandler

log = logging.getLogger("standins")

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


class Readings:
    """The state of each uploaded document being read: pages done, then its outcome."""

    def __init__(self):
        self._lock = threading.Lock()
        self._states = {}

    def start(self, pdf_id, path, ranges, name, out_folder):
        with self._lock:
            self._states[pdf_id] = {"done": 0, "total": 0, "outcome": None}
        threading.Thread(target=self._read, args=(pdf_id, path, ranges, name, out_folder), daemon=True).start()

    def _set(self, pdf_id, **values):
        with self._lock:
            self._states[pdf_id].update(values)

    def _read(self, pdf_id, path, ranges, name, out_folder):
        try:
            result = pdf_lines.read_pdf(path, ranges, lambda done, total: self._set(pdf_id, done=done, total=total))
        except pdf_lines.BadPageRanges as exc:
            self._set(pdf_id, outcome={"status": "error", "error": str(exc), "input_file": name})
            return
        except Exception as exc:  # whatever failed, the poll says so
            log.warning("ocr: reading %s failed: %s", pdf_id, exc)
            self._set(pdf_id, outcome={"status": "error", "error": f"The document could not be read: {exc}",
                                       "input_file": name})
            return
        pages = len(result["pages"])
        if not any(page["lines"] for page in result["pages"]):
            self._set(pdf_id, outcome={"status": "error", "error": "No text found in the document",
                                       "input_file": name, "num_pages": pages})
            return
        os.makedirs(out_folder, exist_ok=True)
        target = os.path.join(out_folder, pdf_id + RESULT_SUFFIX)
        with open(target + ".part", "w", encoding="utf-8") as f:
            json.dump(result, f, ensure_ascii=False)
        os.replace(target + ".part", target)
        self._set(pdf_id, outcome={"status": "completed", "percent_done": 100, "num_pages": pages,
                                   "num_pages_completed": pages, "input_file": name})

    def status(self, pdf_id):
        """The status reply for a document being read, None for one that is not."""
        with self._lock:
            state = self._states.get(pdf_id)
            if state is None:
                return None
            if state["outcome"] is not None:
                return dict(state["outcome"])
            percent = int(100 * state["done"] / state["total"]) if state["total"] else 0
            return {"status": "split", "percent_done": percent, "num_pages": state["total"],
                    "num_pages_completed": state["done"]}

    def clear(self):
        with self._lock:
            self._states.clear()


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
        read = self.ctx.ocr_readings.status(pdf_id) if reply is None else None
        if read is not None and not os.path.isfile(self._result_file(self.ctx.config["ocr_results"], pdf_id)):
            reply = {"json": read}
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
        path = self._result_file(self.ctx.config["ocr_results"], pdf_id)
        if not os.path.isfile(path):
            path = self._result_file(self.ctx.config["ocr_read"], pdf_id)
        if not ID_RE.match(pdf_id) or not os.path.isfile(path):
            self.send_json(404, {"error": "no result for this document"})
            return
        with open(path, "rb") as f:
            self.send_text(200, f.read())

    @staticmethod
    def _result_file(folder, pdf_id):
        return os.path.join(folder, pdf_id + RESULT_SUFFIX)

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
        stored = os.path.join(uploads, pdf_id + ".pdf")
        with open(stored, "wb") as f:
            f.write(data)
        self.ctx.ocr_scripts.note_upload(pdf_id, record.get("filename") or "")
        self.ctx.ocr_readings.start(pdf_id, stored, options.get("page_ranges"), record.get("filename") or "",
                                    self.ctx.config["ocr_read"])
        return 200, {"pdf_id": pdf_id}
