"""The math OCR service stand-in and the web host's result store."""

import json
import os
import subprocess
import tempfile
import time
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


def pdf_of(pages):
    """A PDF made with mutool create: each page a list of (x, y, size, text), Hangul in a CJK
    font and ASCII runs in Helvetica, or the name of a picture to fill the page with."""
    with tempfile.TemporaryDirectory() as work:
        contents = []
        for i, page in enumerate(pages):
            lines = ["%%MediaBox 0 0 595 842", "%%CJKFont Kr ko 0 serif", "%%Font Hv Helvetica"]
            if isinstance(page, str):
                lines += [f"%%Image Im0 {page}", "q 595 0 0 842 0 0 cm /Im0 Do Q"]
            for x, y, size, text in page if not isinstance(page, str) else []:
                if text.isascii():
                    escaped = text.replace("\\", "\\\\").replace("(", "\\(").replace(")", "\\)")
                    lines.append(f"BT /Hv {size} Tf {x} {842 - y} Td ({escaped}) Tj ET")
                else:
                    lines.append(f"BT /Kr {size} Tf {x} {842 - y} Td <{text.encode('utf-16-be').hex()}> Tj ET")
            name = os.path.join(work, f"page{i}.txt")
            with open(name, "w", encoding="utf-8") as f:
                f.write("\n".join(lines) + "\n")
            contents.append(name)
        out = os.path.join(work, "out.pdf")
        subprocess.run(["mutool", "create", "-o", out, *contents], check=True, capture_output=True)
        with open(out, "rb") as f:
            return f.read()


def scanned_page(work, lines):
    """A 150-dpi A4 page picture with these lines of text (Korean font), as a scanner gives it."""
    picture = os.path.join(work, "scan.png")
    args = ["convert", "-size", "1240x1754", "xc:white", "-font", "NanumGothic", "-pointsize", "48"]
    for i, text in enumerate(lines):
        args += ["-annotate", f"+120+{200 + 120 * i}", text]
    subprocess.run(args + [picture], check=True, capture_output=True)
    return picture


def read_back(data, options=b'{"rm_spaces": true}', limit=60):
    """Uploads the PDF and polls until the reading ends; (last status reply, result or None)."""
    status, reply = upload([("options_json", None, options), ("file", "내 시험지.pdf", data)])
    assert status == 200, reply
    pdf_id = reply["pdf_id"]
    deadline = time.monotonic() + limit
    while True:
        state = json.loads(get(pdf_id)[1])
        if state["status"] != "split" or time.monotonic() > deadline:
            break
        time.sleep(0.2)
    status, body = get(pdf_id + ".lines.mmd.json")
    return state, json.loads(body) if status == 200 else None


class OcrReadsTheUploadedPdf(StandinTest):
    EXAM = [[(60, 60, 16, "수학 영역"),
             (60, 100, 12, "1."), (75, 100, 12, "다음 식의 값은?"), (200, 100, 12, "$\\frac{3}{4}+x^2$"),
             (60, 130, 12, "2."), (75, 130, 12, "두 근의 합은?"),
             (340, 100, 12, "3."), (355, 100, 12, "최댓값을 구하시오."),
             (340, 130, 12, "$f(x)=-x^2+4$")],
            [(60, 60, 12, "4."), (75, 60, 12, "마지막 문제")]]

    def test_a_text_layer_gives_its_lines_columns_and_equations(self):
        state, result = read_back(pdf_of(self.EXAM))
        self.assertEqual((state["status"], state["num_pages"], state["input_file"]), ("completed", 2, "내 시험지.pdf"))
        first = result["pages"][0]
        self.assertEqual((first["page"], first["page_width"], first["page_height"]), (1, 1190, 1684))
        texts = [(ln["column"], ln["text"]) for ln in first["lines"]]
        self.assertEqual(texts, [(0, "수학 영역"), (0, "1. 다음 식의 값은? $\\frac{3}{4}+x^2$"), (0, "2. 두 근의 합은?"),
                                 (1, "3. 최댓값을 구하시오."), (1, "$f(x)=-x^2+4$")])
        title, problem = first["lines"][0], first["lines"][1]
        self.assertEqual((title["font_size"], problem["font_size"]), (32, 24))
        self.assertEqual(problem["region"]["top_left_x"], 120)
        self.assertAlmostEqual(problem["region"]["top_left_y"], 2 * (100 - 12), delta=6)
        self.assertFalse(problem["is_handwritten"])
        self.assertEqual([ln["text"] for ln in result["pages"][1]["lines"]], ["4. 마지막 문제"])

    def test_page_ranges_choose_the_pages_and_bad_ones_fail(self):
        data = pdf_of(self.EXAM)
        state, result = read_back(data, b'{"page_ranges": "2"}')
        self.assertEqual(state["status"], "completed")
        self.assertEqual([p["page"] for p in result["pages"]], [2])
        state, result = read_back(data, b'{"page_ranges": "2-5"}')
        self.assertEqual(state["status"], "error")
        self.assertIn("Bad page ranges", state["error"])
        self.assertEqual(state["input_file"], "내 시험지.pdf")
        self.assertIsNone(result)

    def test_a_scan_is_read_by_tesseract_and_an_empty_page_says_so(self):
        with tempfile.TemporaryDirectory() as work:
            data = pdf_of([scanned_page(work, ["1. 다음 식의 값을 구하시오.", "2. 넓이를 구하시오."])])
        state, result = read_back(data)
        self.assertEqual(state["status"], "completed")
        lines = result["pages"][0]["lines"]
        self.assertEqual(len(lines), 2)
        self.assertTrue(lines[0]["text"].startswith("1."), lines[0]["text"])
        # Tesseract may put a blank inside a Korean word.
        self.assertIn("다음식의값을구하시오", lines[0]["text"].replace(" ", ""))
        self.assertGreater(lines[1]["region"]["top_left_y"], lines[0]["region"]["top_left_y"])
        state, result = read_back(pdf_of([[]]))
        self.assertEqual((state["status"], state["error"]), ("error", "No text found in the document"))
        self.assertIsNone(result)

    def test_a_result_a_test_put_there_stands_over_the_reading(self):
        status, reply = upload([("options_json", None, b"{}"), ("file", "a.pdf", pdf_of([[]]))])
        pdf_id = reply["pdf_id"]
        path = os.path.join(ENV["TOVI_OCR_RESULTS"], pdf_id + ".lines.mmd.json")
        with open(path, "w", encoding="utf-8") as f:
            f.write('{"pages": []}')
        try:
            time.sleep(1)
            self.assertEqual(json.loads(get(pdf_id)[1])["status"], "completed")
            self.assertEqual(get(pdf_id + ".lines.mmd.json"), (200, b'{"pages": []}'))
        finally:
            os.remove(path)


if __name__ == "__main__":
    run()
