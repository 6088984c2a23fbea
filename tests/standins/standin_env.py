"""Access to the running stand-ins for the Python tests: addresses from env.sh, control API calls,
and small HTTPS and gateway clients that always verify against the test CA."""

import http.client
import json
import os
import ssl
import sys
import unittest
import urllib.parse

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "standins", "py"))
from envfile import read_env  # noqa: E402


class StandinsNotRunning(AssertionError):
    pass


# ctest's SKIP_RETURN_CODE for these tests: the stand-ins were never started (no env file), which is
# what the C++ tests skip on too. An env file whose services do not answer is a failure in both.
SKIP_CODE = 77


def load_env():
    path = os.environ.get("TOVI_STANDIN_ENV", "")
    if not path or not os.path.isfile(path):
        raise StandinsNotRunning(
            f"stand-ins are not running: env file '{path}' is missing "
            "(start them with standins/standins.sh start)")
    return read_env(path)


ENV = {}


def setUpModule():  # noqa: N802  (unittest's name)
    ENV.clear()
    ENV.update(load_env())
    # Fail here, not test by test, when the file is stale and nothing listens.
    try:
        control("GET", "/health")
    except OSError as exc:
        raise StandinsNotRunning(
            f"stand-ins are not answering at {ENV.get('TOVI_CONTROL_URL')}: {exc} "
            "(start them with standins/standins.sh start)") from exc


def _split(hostport):
    host, port = hostport.rsplit(":", 1)
    return host, int(port)


def tls_context():
    return ssl.create_default_context(cafile=ENV["TOVI_STANDIN_CA"])


def control(method, path, body=None):
    """Calls the control API; returns (status, decoded JSON)."""
    url = urllib.parse.urlsplit(ENV["TOVI_CONTROL_URL"])
    conn = http.client.HTTPConnection(url.hostname, url.port, timeout=30)
    try:
        data = None if body is None else json.dumps(body).encode("utf-8")
        conn.request(method, path, body=data, headers={"Content-Type": "application/json"})
        reply = conn.getresponse()
        return reply.status, json.loads(reply.read() or b"null")
    finally:
        conn.close()


def set_mode(**setting):
    status, reply = control("POST", "/mode", setting)
    if status != 200:
        raise AssertionError(f"/mode refused {setting}: {reply}")


def reset():
    status, _ = control("POST", "/reset", {})
    assert status == 200


def recorded(service):
    status, reply = control("GET", "/requests?service=" + service)
    assert status == 200, reply
    return reply


def https(hostport, method, path, body=None, headers=None, timeout=10):
    """One HTTPS exchange with certificate checks; returns (status, headers, body bytes)."""
    host, port = _split(hostport)
    conn = http.client.HTTPSConnection(host, port, context=tls_context(), timeout=timeout)
    try:
        conn.request(method, path, body=body, headers=headers or {})
        reply = conn.getresponse()
        return reply.status, dict(reply.getheaders()), reply.read()
    finally:
        conn.close()


def gateway(sql, params=None, key=None, timeout=10, send_key=True):
    """Posts one sql_request; returns (status, body bytes)."""
    url = urllib.parse.urlsplit(ENV["TOVI_GATEWAY_URL"])
    request = {"sql": sql, "params": params}
    if send_key:
        request["key"] = ENV["TOVI_GATEWAY_KEY"] if key is None else key
    status, _, body = https(f"{url.hostname}:{url.port}", "POST", url.path,
                            json.dumps(request).encode("utf-8"),
                            {"Content-Type": "application/json"}, timeout)
    return status, body


def rows(sql, params=None):
    """Rows of a statement that must succeed."""
    status, body = gateway(sql, params)
    if status != 200:
        raise AssertionError(f"gateway answered {status} to {sql!r}: {body!r}")
    return json.loads(body)


class StandinTest(unittest.TestCase):
    """Each test starts from normal modes and empty recordings."""

    def setUp(self):
        reset()

    def tearDown(self):
        reset()


def run():
    path = os.environ.get("TOVI_STANDIN_ENV", "")
    if not path or not os.path.isfile(path):
        print(f"skipped: stand-ins are not running (no env file '{path}'; start them with standins/standins.sh start)")
        sys.exit(SKIP_CODE)
    program = unittest.main(module="__main__", verbosity=2, exit=False)
    sys.exit(0 if program.result.wasSuccessful() and program.result.testsRun > 0 else 1)
