"""The control API itself: mode checks, reset and reseed."""

from standin_env import (StandinTest, control, gateway, recorded, rows, run, set_mode,
                         setUpModule)  # noqa: F401  (setUpModule is unittest's hook)


class ControlApi(StandinTest):
    def test_bad_mode_requests_are_refused(self):
        cases = [
            {"service": "mail", "mode": "normal"},
            {"service": "gateway", "mode": "explode"},
            {"service": "gateway", "mode": "status"},
            {"service": "gateway", "mode": "status", "status": "500"},
            {"service": "gateway", "mode": "status", "status": 99},
            {"service": "gateway", "mode": "body"},
            {"service": "gateway", "mode": "stall", "seconds": -1},
            {"service": "gateway", "mode": "garbage", "times": 0},
            {"service": "web", "mode": "huge"},
            {"service": "web", "mode": "huge", "bytes": 1.5},
            {"service": "sftp", "mode": "drip"},
            {"service": "gateway", "mode": "garbage", "path": "/json/"},
            {"service": "sftp", "mode": "status", "status": 500},
            [],
        ]
        for mode_case in cases:
            with self.subTest(mode_case=mode_case):
                status, reply = control("POST", "/mode", mode_case)
                self.assertEqual(status, 400)
                self.assertIsInstance(reply["error"], str)
        self.assertEqual(control("GET", "/requests?service=mail")[0], 400)
        # Nothing of that changed how the gateway answers.
        self.assertEqual(rows("SELECT 1 AS test_result"), [{"test_result": 1}])

    def test_reset_clears_modes_and_recordings(self):
        set_mode(service="gateway", mode="status", status=500)
        set_mode(service="web", mode="garbage")
        self.assertEqual(gateway("SELECT 1")[0], 500)
        self.assertEqual(len(recorded("gateway")), 1)
        self.assertEqual(control("POST", "/reset", {})[0], 200)
        self.assertEqual(recorded("gateway"), [])
        self.assertEqual(gateway("SELECT 1 AS test_result")[0], 200)
        set_mode(service="gateway", mode="garbage")
        set_mode(service="gateway", mode="normal")
        self.assertEqual(gateway("SELECT 1 AS test_result")[0], 200)

    def test_reseed_restores_the_demo_data(self):
        rows("DELETE FROM `태그토비토비노트작업목록` WHERE `id`=?", ["demo"])
        rows("CREATE TABLE IF NOT EXISTS `임시표` (`a` INT)")
        count = "SELECT COUNT(*) AS n FROM `태그토비토비노트작업목록` WHERE `id`=?"
        self.assertEqual(rows(count, ["demo"]), [{"n": 0}])
        self.assertEqual(control("POST", "/db/reseed", {}), (200, {"ok": True}))
        self.assertEqual(rows(count, ["demo"]), [{"n": 8}])
        # Tables the seed does not know are left alone.
        rows("DROP TABLE `임시표`")


if __name__ == "__main__":
    run()
