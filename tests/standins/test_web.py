"""The web host and the bad-certificate host."""

import json
import os
import socket
import ssl
import time
import urllib.parse
import uuid

from standin_env import (ENV, StandinTest, control, gateway, https, recorded, run, set_mode, tls_context,
                         setUpModule)  # noqa: F401  (setUpModule is unittest's hook)


def web_get(path, timeout=10):
    return https(ENV["TOVI_WEB_HOST"], "GET", path, timeout=timeout)


class WebHost(StandinTest):
    def setUp(self):
        super().setUp()
        self.name = "web-test-" + uuid.uuid4().hex
        self.files = []

    def tearDown(self):
        for path in self.files:
            os.remove(path)
        super().tearDown()

    def put_file(self, folder, name, data):
        path = os.path.join(ENV["TOVI_WEB_ROOT"], folder, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)
        self.files.append(path)
        return path

    def test_serves_files_from_the_web_root(self):
        result = json.dumps({"pages": [], "이름": "결과"}, ensure_ascii=False).encode("utf-8")
        self.put_file("json", self.name + ".json", result)
        self.put_file("ftp", self.name + ".exe", b"\x00\x01installer")
        for path, body, ctype in [(f"/json/{self.name}.json", result, "application/json"),
                                  (f"/ftp/{self.name}.exe", b"\x00\x01installer", None)]:
            with self.subTest(path=path):
                status, headers, got = web_get(path)
                self.assertEqual((status, got), (200, body))
                if ctype:
                    # Exactly: a stored result is one the program finds served as plain JSON.
                    self.assertEqual(headers["Content-Type"], ctype)
        record = recorded("web")[0]
        self.assertEqual((record["method"], record["path"]), ("GET", f"/json/{self.name}.json"))
        self.assertIn("Host", record["headers"])

    def test_missing_and_outside_paths_are_404(self):
        self.put_file("json", self.name + ".json", b"{}")
        for path in [f"/json/{self.name}-missing.json", "/json/", "/", "/json/../../env.sh",
                     "/json/%2e%2e/%2e%2e/env.sh", "/../tls/ca.key"]:
            with self.subTest(path=path):
                self.assertEqual(web_get(path)[0], 404)

    def test_encoded_slashes_stay_in_one_segment(self):
        self.put_file("ftp", self.name + ".exe", b"installer")
        for path in [f"/json/..%2Fftp%2F{self.name}.exe", f"/json/%2E%2E%2Fftp%2F{self.name}.exe",
                     f"/ftp%2F{self.name}.exe", f"/json/%2Fftp/{self.name}.exe"]:
            with self.subTest(path=path):
                self.assertEqual(web_get(path)[0], 404)
        self.assertEqual(web_get(f"/ftp/{self.name}.exe")[0], 200)

    def test_demo_results_are_served(self):
        status, _, body = web_get("/json/demo-result-0003.json")
        self.assertEqual(status, 200)
        self.assertIn("lines", json.loads(body)["pages"][0])

    def test_forced_answers_and_path_filter(self):
        self.put_file("json", self.name + ".json", b"[]")
        self.put_file("latex", self.name + ".json", b"{}")
        set_mode(service="web", mode="status", status=503, body="busy", path="/json/", times=2)
        self.assertEqual(web_get(f"/latex/{self.name}.json")[::2], (200, b"{}"))
        self.assertEqual(web_get(f"/json/{self.name}.json")[::2], (503, b"busy"))
        self.assertEqual(web_get(f"/json/{self.name}.json")[::2], (503, b"busy"))
        self.assertEqual(web_get(f"/json/{self.name}.json")[::2], (200, b"[]"))
        for mode_case, expected in [({"mode": "garbage"}, (200, b"<html>oops</html>")),
                               ({"mode": "body", "body": "null"}, (200, b"null"))]:
            with self.subTest(mode_case=mode_case):
                set_mode(service="web", times=1, **mode_case)
                self.assertEqual(web_get(f"/json/{self.name}.json")[::2], expected)

    def test_stall_outlasts_a_client_time_out(self):
        set_mode(service="web", mode="stall", seconds=3, times=1)
        start = time.monotonic()
        with self.assertRaises((socket.timeout, TimeoutError)):
            web_get("/latex/latex_replacements_26.json", timeout=2)
        self.assertGreaterEqual(time.monotonic() - start, 1.9)
        self.assertEqual(web_get("/json/demo-result-0003.json")[0], 200)


class BadCertHost(StandinTest):
    def test_test_ca_refuses_the_bad_cert_host_and_accepts_the_web_host(self):
        for hostport, server_name, trusted in [(ENV["TOVI_WEB_HOST"], "127.0.0.1", True),
                                               (ENV["TOVI_WEB_HOST"], "localhost", True),
                                               (ENV["TOVI_BADCERT_HOST"], "127.0.0.1", False)]:
            with self.subTest(hostport=hostport, server_name=server_name):
                host, port = hostport.rsplit(":", 1)
                with socket.create_connection((host, int(port)), timeout=5) as raw:
                    if trusted:
                        with tls_context().wrap_socket(raw, server_hostname=server_name) as s:
                            self.assertEqual(s.version()[:3], "TLS")
                    else:
                        with self.assertRaises(ssl.SSLCertVerificationError):
                            tls_context().wrap_socket(raw, server_hostname=server_name)
        self.assertEqual(recorded("badcert"), [])


class MemberSite(StandinTest):
    """The member pages the program reaches: balances, the top-up and the posted site pages."""

    FORM = {"Content-Type": "application/x-www-form-urlencoded; charset=UTF-8"}

    def post(self, path, fields):
        return https(ENV["TOVI_WEB_HOST"], "POST", path, urllib.parse.urlencode(fields), self.FORM)

    def test_balances_come_from_the_control_api(self):
        cases = [({"demo": 59}, "demo", {"success": True, "point": 59}),
                 ({"demo": -1200}, "demo", {"success": True, "point": -1200}),
                 ({"demo": 5}, "stranger", {"success": False, "error": "unknown member"})]
        for points, member, reply in cases:
            with self.subTest(member=member, points=points):
                self.assertEqual(control("POST", "/web/points", points)[0], 200)
                status, _, body = self.post("/api/get_point.php", {"id": member, "member_id": "1001"})
                self.assertEqual((status, json.loads(body)), (200, reply))
        self.assertEqual(control("POST", "/web/points", {"demo": "many"})[0], 400)

    def test_balances_of_every_member_come_from_the_database(self):
        # Credits (sign-up, purchases) less the points charged on the member's jobs, of the seed data
        # (an earlier test may have charged a job).
        self.assertEqual(control("POST", "/db/reseed", {})[0], 200)
        cases = [("demo", 1024 + 5000 - (120 + 30 + 60 + 40)), ("김토비", 1024 + 20000), ("free", 1024)]
        for member, points in cases:
            with self.subTest(member=member):
                status, _, body = self.post("/api/get_point.php", {"id": member, "member_id": "0"})
                self.assertEqual((status, json.loads(body)), (200, {"success": True, "point": points}))
        # A member who just signed up has the 1024 points of the row the sign-up wrote.
        gateway("INSERT INTO `태그토비토비노트회원` (`id`, `pw`, `email`, `가입일`) VALUES (?, ?, ?, ?)",
                ["new-member", "pw", "new@mail.tovi.test", "2026-03-01"])
        gateway("INSERT INTO `태그토비토비노트충전내역` (`id`, `회원고유번호`, `충전일`, `충전포인트`, `비고`) "
                "VALUES (?, ?, ?, ?, ?)", ["new-member", 1700, "2026-03-01", 1024, "가입 축하 포인트"])
        try:
            status, _, body = self.post("/api/get_point.php", {"id": "new-member", "member_id": "1700"})
            self.assertEqual(json.loads(body), {"success": True, "point": 1024})
            # A balance set through the control API stands over the database's.
            control("POST", "/web/points", {"new-member": 7})
            self.assertEqual(json.loads(self.post("/api/get_point.php", {"id": "new-member"})[2])["point"], 7)
            self.assertEqual(json.loads(self.post("/api/get_point.php", {"id": "free"})[2])["point"], 1024)
        finally:
            control("POST", "/db/reseed", {})

    def test_site_pages_record_the_posted_fields_unchanged(self):
        password = 'a"b&c<d 한글'
        for path in ("/pwah/index.php", "/usr/?page=purchase", "/login.php"):
            with self.subTest(path=path):
                status, headers, _ = self.post(path, {"id": "demo", "pw": password})
                self.assertEqual(status, 200)
                self.assertTrue(headers["Content-Type"].startswith("text/html"))
                record = recorded("web")[-1]
                self.assertEqual((record["path"], record["fields"]), (path, ["id", "pw"]))
                self.assertEqual(record["form"]["pw"], password)

    def test_top_up_request_is_recorded(self):
        status, _, _ = https(ENV["TOVI_WEB_HOST"], "GET", "/api/autopay/auto_payment.php")
        self.assertEqual(status, 200)
        self.assertEqual(recorded("web")[-1]["path"], "/api/autopay/auto_payment.php")

    def test_forced_body_carries_its_content_type(self):
        set_mode(service="web", mode="body", path="/json/", body="", content_type="application/json")
        status, headers, _ = https(ENV["TOVI_WEB_HOST"], "HEAD", "/json/anything.json")
        self.assertEqual((status, headers["Content-Type"]), (200, "application/json"))
        status, reply = control("POST", "/mode", {"service": "web", "mode": "garbage", "content_type": "x/y"})
        self.assertEqual(status, 400)


if __name__ == "__main__":
    run()
