"""The SQL gateway stand-in: binding, value forms, key check, seed data, failure modes."""

import json
import socket
import threading
import time
import uuid

from standin_env import (ENV, StandinTest, gateway, recorded, rows, run, set_mode,
                         setUpModule)  # noqa: F401  (setUpModule is unittest's hook)

JOBS = "`태그토비토비노트작업목록`"


class GatewayQueries(StandinTest):
    def test_select_one_comes_from_mariadb_and_is_recorded(self):
        self.assertEqual(rows("SELECT 1 AS test_result"), [{"test_result": 1}])
        # The server's own answer proves the row came from MariaDB, not from the stand-in.
        self.assertIn("MariaDB", rows("SELECT VERSION() AS v")[0]["v"])
        record = recorded("gateway")[0]
        self.assertEqual(record["sql"], "SELECT 1 AS test_result")
        self.assertIsNone(record["params"])
        self.assertIs(record["key_ok"], True)
        self.assertNotIn(ENV["TOVI_GATEWAY_KEY"], json.dumps(recorded("gateway")))

    def test_limit_takes_whole_number_parameters(self):
        sql = f"SELECT `일련` FROM {JOBS} WHERE `id`=? ORDER BY `일련` LIMIT ?,15"
        for offset, expected in [(0, list(range(1, 9))), (5, [6, 7, 8]), (5.0, [6, 7, 8]), (15, [])]:
            with self.subTest(offset=offset):
                self.assertEqual([r["일련"] for r in rows(sql, ["demo", offset])], expected)

    def test_value_forms(self):
        cases = [
            ("SELECT NULL AS v", None, None),
            ("SELECT 42 AS v", None, 42),
            ("SELECT -7 AS v", None, -7),
            ("SELECT CAST(1.25 AS DECIMAL(6,2)) AS v", None, 1.25),
            ("SELECT CAST(3 AS DECIMAL(6,0)) AS v", None, 3),
            ("SELECT 0.5e0 AS v", None, 0.5),
            ("SELECT CAST('2026-02-25' AS DATE) AS v", None, "2026-02-25"),
            ("SELECT CAST('2026-02-25 13:04:05' AS DATETIME) AS v", None, "2026-02-25 13:04:05"),
            ("SELECT '한글 텍스트' AS v", None, "한글 텍스트"),
            ("SELECT ? AS v", ["이름?'\"\\"], "이름?'\"\\"),
            ("SELECT ? AS v", [None], None),
            ("SELECT ? AS v", [True], 1),
            # Whole floats past 2**53 stay floats; as integers the database would cut them.
            ("SELECT ? AS v", [1e308], 1e308),
            ("SELECT ? AS v", [-2.0**60], -2.0**60),
            # Question marks inside quotes, backquotes and comments are not placeholders.
            ("SELECT '?' AS v", [], "?"),
            ("SELECT \"a?b\" AS v", None, "a?b"),
            ("SELECT 'it''s ?' AS v", None, "it's ?"),
            ("SELECT 'a\\'?' AS v", None, "a'?"),
            ("SELECT 1 AS `v?`", None, {"v?": 1}),
            ("SELECT ? /* ? */ AS v", [5], 5),
            ("SELECT ? AS v -- ?\n", [6], 6),
        ]
        for sql, params, expected in cases:
            with self.subTest(sql=sql):
                got = rows(sql, params)
                self.assertEqual(len(got), 1)
                if isinstance(expected, dict):
                    self.assertEqual(got[0], expected)
                else:
                    self.assertEqual(got[0]["v"], expected)
                    self.assertIs(type(got[0]["v"]), type(expected))

    def test_statements_without_rows_and_errors(self):
        insert = "INSERT INTO `태그토비토비노트무한` (`pdfid`,`id`) values (?,?)"
        pdfid = "gateway-test-" + uuid.uuid4().hex
        self.assertEqual(rows(insert, [pdfid, "1"]), [])
        self.assertEqual(rows("SELECT `pdfid`, `id` FROM `태그토비토비노트무한` WHERE `pdfid`=?",
                              [pdfid]), [{"pdfid": pdfid, "id": "1"}])
        self.assertEqual(rows("DELETE FROM `태그토비토비노트무한` WHERE `pdfid`=?", [pdfid]), [])
        for sql, params in [("SELECT * FROM `없는표`", None),
                            ("SELEC 1", None),
                            ("SELECT ?, ?", [1]),
                            ("SELECT ?", [1, 2]),
                            ("SELECT ?", [[1, 2]])]:
            with self.subTest(sql=sql, params=params):
                status, body = gateway(sql, params)
                self.assertEqual(status, 500)
                self.assertIsInstance(json.loads(body)["error"], str)

    def test_wrong_or_missing_key_is_refused(self):
        insert = "INSERT INTO `태그토비토비노트무한` (`pdfid`,`id`) values (?,?)"
        for label, kwargs in [("wrong", {"key": "not-the-key"}), ("empty", {"key": ""}),
                              ("number", {"key": 12345}), ("missing", {"send_key": False})]:
            with self.subTest(label):
                status, body = gateway(insert, ["refused-" + label, "1"], **kwargs)
                self.assertEqual(status, 403)
                self.assertEqual(json.loads(body), {"error": "invalid key"})
        records = recorded("gateway")
        self.assertEqual([r["key_ok"] for r in records], [False] * 4)
        self.assertNotIn("not-the-key", json.dumps(records))
        # The refused statement never reached the database.
        self.assertEqual(rows("SELECT COUNT(*) AS n FROM `태그토비토비노트무한` WHERE `pdfid` LIKE ?",
                              ["refused-%"]), [{"n": 0}])


class SeedData(StandinTest):
    def test_seeded_job_reads_back_with_every_column(self):
        got = rows(f"SELECT * FROM {JOBS} WHERE `id`=? AND `회원고유번호`=? AND `일련`=?",
                   ["demo", 1001, 3])
        self.assertEqual(got, [{
            "일련": 3, "id": "demo", "회원고유번호": 1001, "pdfid": "demo-result-0003", "단": "2",
            "파일명": "수학 I 단원평가.pdf", "작업일": "2026-02-22", "작업종류": "pdf", "페이지": 2,
            "경로": "/home/demo/문서/수학 I 단원평가.pdf", "버전": "26-2-25-3", "수식제외": None,
            "포인트": 120, "남은포인트": 5904, "한글작업수": 0, "작업용량": 1843, "오류": None}])

    def test_demo_set(self):
        states = rows(f"SELECT DISTINCT `작업종류` AS s FROM {JOBS} WHERE `id`=?", ["demo"])
        self.assertEqual({r["s"] for r in states},
                         {"해독중", "이미지해독", "pdf", "이미지", "오류", "보류"})
        member = rows("SELECT * FROM `태그토비토비노트회원` WHERE `id`=? AND `pw`=?",
                      ["demo", "demo1234"])
        self.assertEqual(len(member), 1)
        self.assertIsInstance(member[0]["회원고유번호"], int)
        self.assertEqual((member[0]["설정"], member[0]["띄어쓰기"]), ("", ""))
        self.assertIsNone(member[0]["할인종료일"])
        notices = rows("SELECT * FROM `태그토비토비노트공지` ORDER BY `일련` ASC")
        self.assertGreaterEqual(len(notices), 10)
        self.assertIn(ENV["TOVI_WEB_HOST"], notices[8]["이미지주소"])
        self.assertEqual(rows("SELECT `경로`, `버전` FROM `태그토비토비버전관리` WHERE `프로그램명`=?",
                              ["토비토비노트"])[0]["버전"], "26-2-25-3")
        self.assertEqual(len(rows("SELECT `성명` FROM `선생님`")), 1)


class GatewayFailureModes(StandinTest):
    def test_forced_answers(self):
        cases = [
            ({"mode": "status", "status": 500, "body": "[]"}, 500, b"[]"),
            ({"mode": "status", "status": 503}, 503, b""),
            ({"mode": "garbage"}, 200, b"<html>oops</html>"),
            ({"mode": "garbage", "body": "<h1>down</h1>"}, 200, b"<h1>down</h1>"),
            ({"mode": "body", "body": "null"}, 200, b"null"),
            ({"mode": "body", "body": "{}"}, 200, b"{}"),
            ({"mode": "body", "body": "[1,2]"}, 200, b"[1,2]"),
        ]
        for setting, status, body in cases:
            with self.subTest(setting=setting):
                set_mode(service="gateway", **setting)
                self.assertEqual(gateway("SELECT 1 AS test_result"), (status, body))
                # Until reset, every request gets the same answer.
                self.assertEqual(gateway("SELECT 1 AS test_result"), (status, body))
        self.assertEqual(len(recorded("gateway")), 2 * len(cases))

    def test_drip_and_huge(self):
        set_mode(service="gateway", mode="drip", seconds=0.2, body="[1]")
        start = time.monotonic()
        self.assertEqual(gateway("SELECT 1 AS test_result"), (200, b"[1]"))
        self.assertGreaterEqual(time.monotonic() - start, 0.35)
        set_mode(service="gateway", mode="huge", bytes=3_000_000)
        status, body = gateway("SELECT 1 AS test_result")
        self.assertEqual((status, len(body), body[:1], body[-1:]), (200, 3_000_000, b"[", b"]"))
        self.assertEqual(json.loads(body), [])

    def test_times_limits_the_mode(self):
        set_mode(service="gateway", mode="status", status=500, times=2)
        got = [gateway("SELECT 1 AS test_result")[0] for _ in range(3)]
        self.assertEqual(got, [500, 500, 200])

    def test_after_lets_the_first_requests_through(self):
        set_mode(service="gateway", mode="status", status=500, after=2, times=1)
        got = [gateway("SELECT 1 AS test_result")[0] for _ in range(4)]
        self.assertEqual(got, [200, 200, 500, 200])

    def test_stall_holds_the_connection_while_others_are_served(self):
        set_mode(service="gateway", mode="stall", seconds=4, times=1)
        outcome = {}

        def stalled():
            start = time.monotonic()
            try:
                gateway("SELECT 1 AS test_result", timeout=2)
                outcome["error"] = None
            except (socket.timeout, TimeoutError) as exc:
                outcome["error"] = exc
            outcome["elapsed"] = time.monotonic() - start

        thread = threading.Thread(target=stalled)
        thread.start()
        time.sleep(0.5)
        # The stall took the one affected request; the next is answered at once.
        start = time.monotonic()
        self.assertEqual(rows("SELECT 1 AS test_result"), [{"test_result": 1}])
        self.assertLess(time.monotonic() - start, 1.5)
        thread.join()
        self.assertIsInstance(outcome["error"], (socket.timeout, TimeoutError))
        self.assertGreaterEqual(outcome["elapsed"], 1.9)
        self.assertLess(outcome["elapsed"], 3.9)

    def test_drip_sends_the_whole_body_one_byte_at_a_time(self):
        set_mode(service="gateway", mode="drip", seconds=0.2, body='[{"a": 1}]', times=1)
        start = time.monotonic()
        self.assertEqual(gateway("SELECT 1 AS test_result", timeout=1), (200, b'[{"a": 1}]'))
        # No wait between two bytes reaches the read time-out, yet the whole takes longer.
        self.assertGreaterEqual(time.monotonic() - start, 1.8)


if __name__ == "__main__":
    run()
