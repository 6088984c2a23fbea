"""The SFTP store: pinned host key, password login, uploads into the SFTP root, failure modes."""

import base64
import hashlib
import io
import json
import logging
import os
import socket
import time
import uuid

import paramiko
from cryptography.hazmat.primitives import serialization
from cryptography.hazmat.primitives.asymmetric import ed25519

from standin_env import (ENV, StandinTest, https, recorded, run, set_mode,
                         setUpModule)  # noqa: F401  (setUpModule is unittest's hook)


# The client's transport thread would print every broken handshake of these tests.
logging.getLogger("paramiko").setLevel(logging.CRITICAL)


class HostKeyMismatch(Exception):
    pass


def fingerprint(key):
    return "SHA256:" + base64.b64encode(hashlib.sha256(key.asbytes()).digest()).decode().rstrip("=")


def other_key_fingerprint():
    """The fingerprint of a fresh ed25519 key: a well-formed pin that is not the server's."""
    public = ed25519.Ed25519PrivateKey.generate().public_key().public_bytes(
        serialization.Encoding.OpenSSH, serialization.PublicFormat.OpenSSH)
    blob = base64.b64decode(public.split()[1])
    return "SHA256:" + base64.b64encode(hashlib.sha256(blob).digest()).decode().rstrip("=")


def open_session(pinned, user=None, password=None, banner_timeout=10):
    """Connects, checks the host key against the pinned fingerprint before anything else is
    sent, then logs in with the password. Returns the open transport."""
    sock = socket.create_connection((ENV["TOVI_SFTP_HOST"], int(ENV["TOVI_SFTP_PORT"])), timeout=10)
    transport = paramiko.Transport(sock)
    transport.banner_timeout = banner_timeout
    try:
        transport.start_client(timeout=10)
        if fingerprint(transport.get_remote_server_key()) != pinned:
            raise HostKeyMismatch()
        transport.auth_password(user or ENV["TOVI_SFTP_USER"],
                                ENV["TOVI_SFTP_PASS"] if password is None else password)
        return transport
    except BaseException:
        transport.close()
        raise


class SftpStore(StandinTest):
    def test_put_with_pinned_host_key_lands_in_the_root(self):
        name = f"sftp-test-{uuid.uuid4().hex}.json"
        data = json.dumps({"pages": [], "결과": True}, ensure_ascii=False).encode("utf-8")
        transport = open_session(ENV["TOVI_SFTP_HOST_KEY"])
        try:
            sftp = paramiko.SFTPClient.from_transport(transport)
            sftp.chdir("results")
            sftp.putfo(io.BytesIO(data), name)
            sftp.close()
        finally:
            transport.close()
        local = os.path.join(ENV["TOVI_SFTP_ROOT"], "results", name)
        try:
            with open(local, "rb") as f:
                self.assertEqual(f.read(), data)
            # What the poller puts there is served under /json/ afterwards.
            status, _, body = https(ENV["TOVI_WEB_HOST"], "GET", "/json/" + name)
            self.assertEqual((status, body), (200, data))
        finally:
            os.remove(local)
        events = recorded("sftp")
        self.assertEqual([e["event"] for e in events[:2]], ["connect", "auth_password"])
        self.assertEqual((events[1]["user"], events[1]["ok"]), (ENV["TOVI_SFTP_USER"], True))
        self.assertIn({"event": "chdir", "user": "tovi", "path": "/results"},
                      [{k: e[k] for k in ("event", "user", "path")} for e in events])
        puts = [e for e in events if e["event"] == "put"]
        self.assertEqual([(p["path"], p["size"]) for p in puts], [("/results/" + name, len(data))])
        self.assertNotIn(ENV["TOVI_SFTP_PASS"], json.dumps(events))

    def test_wrong_pinned_key_is_refused_before_any_password(self):
        with self.assertRaises(HostKeyMismatch):
            open_session(other_key_fingerprint())
        time.sleep(0.3)
        events = [e["event"] for e in recorded("sftp")]
        self.assertEqual(events, ["connect"])

    def test_login_refusals(self):
        cases = [("wrong password", None, {"password": "not-the-password"}),
                 ("wrong user", None, {"user": "someone"}),
                 ("reject_auth", {"mode": "reject_auth", "times": 1}, {})]
        for label, setting, kwargs in cases:
            with self.subTest(label):
                if setting:
                    set_mode(service="sftp", **setting)
                with self.assertRaises(paramiko.AuthenticationException):
                    open_session(ENV["TOVI_SFTP_HOST_KEY"], **kwargs)
        auth = [e for e in recorded("sftp") if e["event"] == "auth_password"]
        self.assertEqual([e["ok"] for e in auth], [False, False, False])
        self.assertNotIn("not-the-password", json.dumps(recorded("sftp")))
        # reject_auth was for one connection only.
        open_session(ENV["TOVI_SFTP_HOST_KEY"]).close()

    def test_stall_and_garbage_break_the_handshake(self):
        for setting in [{"mode": "stall", "seconds": 4}, {"mode": "garbage"}]:
            with self.subTest(setting=setting):
                set_mode(service="sftp", times=1, **setting)
                start = time.monotonic()
                with self.assertRaises(paramiko.SSHException):
                    open_session(ENV["TOVI_SFTP_HOST_KEY"], banner_timeout=2)
                elapsed = time.monotonic() - start
                if setting["mode"] == "stall":
                    self.assertGreaterEqual(elapsed, 1.9)
                self.assertLess(elapsed, 3.9)
        open_session(ENV["TOVI_SFTP_HOST_KEY"]).close()


if __name__ == "__main__":
    run()
