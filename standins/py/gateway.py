"""The SQL gateway: POST {"sql", "params", "key"} runs the statement on MariaDB, replies with rows."""

import hmac
import json

import pymysql

import db
from http_base import StandinHandler

GATEWAY_PATH = "/sql_gateway.php"


class GatewayHandler(StandinHandler):
    def do_GET(self):
        self.send_json(405, {"error": "POST only"})

    def do_POST(self):
        raw = self.read_body()
        try:
            request = json.loads(raw.decode("utf-8"))
        except (UnicodeDecodeError, ValueError):
            request = None
        if not isinstance(request, dict):
            request = None
        key = request.get("key") if request else None
        key_ok = isinstance(key, str) and hmac.compare_digest(
            key.encode("utf-8"), self.ctx.config["gateway_key"].encode("utf-8"))
        self.ctx.recorder.add("gateway", {
            "path": self.path,
            "sql": request.get("sql") if request else None,
            "params": request.get("params") if request else None,
            "key_ok": key_ok,
        })

        setting = self.ctx.modes.take("gateway")
        if setting is not None:
            self.answer_forced(setting)
            return
        if self.path.split("?", 1)[0] != GATEWAY_PATH:
            self.send_json(404, {"error": "not found"})
            return
        if request is None:
            self.send_json(400, {"error": "body must be a JSON object"})
            return
        if not key_ok:
            self.send_json(403, {"error": "invalid key"})
            return
        sql = request.get("sql")
        if not isinstance(sql, str) or not sql.strip():
            self.send_json(400, {"error": "\"sql\" must be a statement"})
            return
        try:
            rows = db.run(self.ctx.config["db_socket"], self.ctx.config["db_name"],
                          sql, request.get("params"))
        except db.BindError as exc:
            self.send_json(500, {"error": str(exc)})
            return
        except pymysql.MySQLError as exc:
            message = exc.args[1] if len(exc.args) > 1 else str(exc)
            self.send_json(500, {"error": str(message)})
            return
        self.send_json(200, rows)
