"""The math OCR service stand-in and the web host's result store."""

import json
import os
import urllib.parse
import uuid

from standin_env import (ENV, StandinTest, control, https, recorded, run, set_mode,
                         setUpModule)  # noqa: F401  (setUpModule is unittest's hook)

BOUNDARY = "toviBoundary42"


def ocr_host():
    return urllib.parse.urlsplit(ENV["TOVI_OCR_URL"]).netloc


def ocr_path(rest=""):
    return urllib.parse.urlsplit(ENV["TOVI_OCR_URL"]).path + rest


def keys(app_key=None):
    return {"app_id": ENV["TOVI_OCR_APP_ID"],
            "app_key": ENV["TOVI_OCR_APP_KEY"] if app_key is None else app_key}


def multipart(parts):
    out = b""
    for name, filename, data in parts:
        disposition = f'form-data; name="{name}"' + (f'; filename="{filename}"' if filename else "")
        out += (f"--{BOUNDARY}\r\nContent-Disposition: {disposition}\r\n\r\n").encode() + data + b"\r\n"
    return out + f"--{BOUNDARY}--\r\n".encode()


def upload(parts, headers=None):
    h = dict(keys() if headers is None else headers)
    h["Content-Type"] = f"multipart/form-data; boundary={BOUNDARY}"
    status, _, body = https(ocr_host(), "POST", ocr_path(), multipart(parts), h)
    return status, json.loads(body)


def get(rest, headers=None):
    status, _, body = https(ocr_host(), "GET", ocr_path(rest), headers=keys() if headers is None else headers)
    return status, body


GOOD = [("options_json", None, b'{"rm_spaces": true}'), ("file", "시험지.pdf", b"%PDF-1.7 test")]


class OcrUpload(StandinTest):
    def test_accepts_a_proper_upload_and_keeps_the_file(self):
        status, reply = upload(GOOD)
        self.assertEqual(status, 200)
        pdf_id = reply["pdf_id"]
        with open(os.path.join(ENV["TOVI_OCR_UPLOADS"], pdf_id + ".pdf"), "rb") as f:
            self.assertEqual(f.read(), b"%PDF-1.7 test")
        [seen] = recorded("ocr")
        self.assertEqual(seen["parts"], ["options_json", "file"])
        self.assertEqual(seen["options_json"], '{"rm_spaces": true}')
        self.assertEqual(seen["filename"], "시험지.pdf")
        self.assertEqual(seen["pdf_id"], pdf_id)
        self.assertTrue(seen["app_key_ok"])

    def test_refuses_wrong_keys_and_malformed_bodies(self):
        cases = [("wrong key", GOOD, keys("nope"), 401),
                 ("no keys", GOOD, {}, 401),
                 ("parts out of order", list(reversed(GOOD)), None, 400),
                 ("options not an object", [("options_json", None, b"[1]"), GOOD[1]], None, 400),
                 ("no file", GOOD[:1], None, 400),
                 ("not a PDF", [GOOD[0], ("file", "a.pdf", b"<html>")], None, 400)]
        for name, parts, headers, want in cases:
            with self.subTest(name):
                status, reply = upload(parts, headers)
                self.assertEqual(status, want)
                self.assertNotIn("pdf_id", reply)
        self.assertNotIn(ENV["TOVI_OCR_APP_KEY"], json.dumps(recorded("ocr")))
        self.assertNotIn("nope", json.dumps(recorded("ocr")))

    def test_upload_modes_answer_instead(self):
        set_mode(service="ocr", mode="body", body='{"pdf_id": ""}', times=1)
        self.assertEqual(upload(GOOD), (200, {"pdf_id": ""}))
        self.assertEqual(upload(GOOD)[0], 200)


class OcrStatus(StandinTest):
    def test_scripted_replies_come_in_order_and_the_last_repeats(self):
        replies = [{"json": {"status": "split", "percent_done": 0}},
                   {"body": "<html>busy</html>", "status": 503},
                   {"json": {"status": "completed", "percent_done": 100, "num_pages": 2}}]
        self.assertEqual(control("POST", "/ocr/script", {"pdf_id": "doc-1", "replies": replies})[0], 200)
        self.assertEqual(json.loads(get("doc-1")[1])["status"], "split")
        self.assertEqual(get("doc-1"), (503, b"<html>busy</html>"))
        for _ in range(2):
            self.assertEqual(json.loads(get("doc-1")[1])["status"], "completed")
        # Without a script a document is complete at once.
        self.assertEqual(json.loads(get("doc-other")[1])["status"], "completed")
        self.assertEqual(get("doc-1", headers={})[0], 401)

    def test_a_wildcard_script_and_bad_scripts(self):
        control("POST", "/ocr/script", {"pdf_id": "*", "replies": [{"json": {"status": "error"}}]})
        self.assertEqual(json.loads(get("any-doc")[1]), {"status": "error"})
        for bad in [{"pdf_id": "x", "replies": []}, {"pdf_id": "x", "replies": [{"nothing": 1}]},
                    {"replies": [{"body": "x"}]}]:
            with self.subTest(bad=bad):
                self.assertEqual(control("POST", "/ocr/script", bad)[0], 400)


class OcrResult(StandinTest):
    def setUp(self):
        super().setUp()
        self.pdf_id = "doc-" + uuid.uuid4().hex
        self.path = os.path.join(ENV["TOVI_OCR_RESULTS"], self.pdf_id + ".lines.mmd.json")
        with open(self.path, "wb") as f:
            f.write('{"pages": [], "결과": 1}'.encode())

    def tearDown(self):
        os.remove(self.path)
        for name in (self.pdf_id + ".json",):
            stored = os.path.join(ENV["TOVI_WEB_ROOT"], "json", name)
            if os.path.exists(stored):
                os.remove(stored)
        super().tearDown()

    def test_results_come_from_the_folder(self):
        self.assertEqual(get(self.pdf_id + ".lines.mmd.json"), (200, '{"pages": [], "결과": 1}'.encode()))
        self.assertEqual(get("doc-missing.lines.mmd.json")[0], 404)
        set_mode(service="ocr", mode="status", status=500, path=ocr_path(self.pdf_id + ".lines"))
        self.assertEqual(get(self.pdf_id + ".lines.mmd.json")[0], 500)

    def save(self, pdf_id, app_key=None):
        form = urllib.parse.urlencode([("pdfid", pdf_id), ("mathapi_url", ENV["TOVI_OCR_URL"]),
                                       ("filename", pdf_id + ".json"), ("app_id", ENV["TOVI_OCR_APP_ID"]),
                                       ("app_key", ENV["TOVI_OCR_APP_KEY"] if app_key is None else app_key)])
        status, _, body = https(ENV["TOVI_WEB_HOST"], "POST", "/save_json_data.php", form.encode(),
                                {"Content-Type": "application/x-www-form-urlencoded"})
        return status, json.loads(body)

    def test_save_json_data_stores_what_json_serves(self):
        status, reply = self.save(self.pdf_id)
        self.assertEqual((status, reply["success"]), (200, True))
        self.assertEqual(reply["file_size"], len('{"pages": [], "결과": 1}'.encode()))
        status, _, body = https(ENV["TOVI_WEB_HOST"], "GET", f"/json/{self.pdf_id}.json")
        self.assertEqual((status, body), (200, '{"pages": [], "결과": 1}'.encode()))
        [seen] = [r for r in recorded("web") if r["path"] == "/save_json_data.php"]
        self.assertEqual(seen["fields"], ["pdfid", "mathapi_url", "filename", "app_id", "app_key"])
        self.assertNotIn(ENV["TOVI_OCR_APP_KEY"], json.dumps(recorded("web")))

    def test_save_json_data_failures(self):
        self.assertFalse(self.save("doc-missing")[1]["success"])
        self.assertFalse(self.save(self.pdf_id, app_key="wrong")[1]["success"])
        self.assertFalse(self.save("../etc")[1]["success"])
        set_mode(service="web", mode="status", status=500, path="/save_json_data.php", times=1)
        status, _, _ = https(ENV["TOVI_WEB_HOST"], "POST", "/save_json_data.php", b"")
        self.assertEqual(status, 500)


if __name__ == "__main__":
    run()
