"""Stand-in of the image-annotation service: a token endpoint and images:annotate.

POST /token takes a signed JWT (RS256) as the jwt-bearer grant and checks its signature against the
committed test-only service-account key, its "iss", "aud" and "exp". POST /v1/images:annotate checks
the bearer token, that the request holds exactly one image that decodes as a JPEG with a long side
of at most 4096 px and exactly the feature DOCUMENT_TEXT_DETECTION, then answers with the reply the
test or demo set through the control API (POST /vision/reply); the default reply finds no text.
"""

import base64
import binascii
import json
import secrets
import struct
import threading
import time
import urllib.parse

from cryptography.exceptions import InvalidSignature
from cryptography.hazmat.primitives import hashes, serialization
from cryptography.hazmat.primitives.asymmetric import padding

from http_base import StandinHandler

CLIENT_EMAIL = "vision-dev@tovi-dev.iam.example"
DEFAULT_REPLY = {"responses": [{}]}
LONGEST_SIDE = 4096


class VisionState:
    """Issued tokens and the reply to give; shared by all handler threads."""

    def __init__(self, key_path):
        with open(key_path, "rb") as f:
            self.public_key = serialization.load_pem_private_key(f.read(), password=None).public_key()
        self._lock = threading.Lock()
        self._tokens = set()
        self._reply = DEFAULT_REPLY

    def issue(self):
        token = "standin-" + secrets.token_urlsafe(24)
        with self._lock:
            self._tokens.add(token)
        return token

    def valid(self, token):
        with self._lock:
            return token in self._tokens

    def set_reply(self, reply):
        with self._lock:
            self._reply = reply

    def reply(self):
        with self._lock:
            return self._reply

    def reset(self):
        with self._lock:
            self._reply = DEFAULT_REPLY


def _b64url(text):
    return base64.urlsafe_b64decode(text + "=" * (-len(text) % 4))


def jpeg_size(data):
    """(width, height) of a baseline or progressive JPEG, or None when it is not one."""
    if len(data) < 4 or data[:2] != b"\xff\xd8":
        return None
    i = 2
    while i + 4 <= len(data):
        if data[i] != 0xFF:
            return None
        marker = data[i + 1]
        if marker in (0xD8, 0x01) or 0xD0 <= marker <= 0xD7:
            i += 2
            continue
        length = struct.unpack(">H", data[i + 2:i + 4])[0]
        if marker in (0xC0, 0xC1, 0xC2, 0xC3, 0xC5, 0xC6, 0xC7, 0xC9, 0xCA, 0xCB, 0xCD, 0xCE, 0xCF):
            if i + 9 > len(data):
                return None
            height, width = struct.unpack(">HH", data[i + 5:i + 9])
            return width, height
        i += 2 + length
    return None


def decodes(data):
    """True when the whole JPEG decodes (OpenCV when it is there, else the header suffices)."""
    try:
        import cv2
        import numpy
    except ImportError:
        return True
    return cv2.imdecode(numpy.frombuffer(data, dtype=numpy.uint8), cv2.IMREAD_COLOR) is not None


class VisionHandler(StandinHandler):
    @property
    def state(self):
        return self.ctx.config["vision"]

    def _record(self, record):
        self.ctx.recorder.add("vision", record)

    def _fail(self, status, message, record):
        record["refused"] = message
        self._record(record)
        self.send_json(status, {"error": {"code": status, "message": message}})

    def do_POST(self):
        body = self.read_body()
        path = urllib.parse.urlsplit(self.path).path
        setting = self.ctx.modes.take("vision", path)
        if setting is not None:
            self._record({"path": path, "forced": setting["mode"]})
            self.answer_forced(setting)
            return
        if path == "/token":
            self._token(body)
        elif path == "/v1/images:annotate":
            self._annotate(body)
        else:
            self.send_json(404, {"error": {"code": 404, "message": "not found"}})

    def _token(self, body):
        record = {"path": "/token"}
        form = urllib.parse.parse_qs(body.decode("utf-8", errors="replace"))
        if form.get("grant_type") != ["urn:ietf:params:oauth:grant-type:jwt-bearer"]:
            self._fail(400, "invalid_grant_type", record)
            return
        assertion = (form.get("assertion") or [""])[0]
        try:
            head, claims, sig = assertion.split(".")
            header = json.loads(_b64url(head))
            payload = json.loads(_b64url(claims))
            signature = _b64url(sig)
        except (ValueError, binascii.Error, UnicodeDecodeError):
            self._fail(400, "malformed assertion", record)
            return
        record["header"] = header
        record["claims"] = {k: payload.get(k) for k in ("iss", "aud", "scope")}
        if header.get("alg") != "RS256":
            self._fail(400, "alg must be RS256", record)
            return
        try:
            self.state.public_key.verify(signature, f"{head}.{claims}".encode("ascii"),
                                         padding.PKCS1v15(), hashes.SHA256())
        except InvalidSignature:
            self._fail(400, "invalid_grant: bad signature", record)
            return
        now = time.time()
        own_uri = f"https://127.0.0.1:{self.server.server_address[1]}/token"
        if payload.get("iss") != CLIENT_EMAIL:
            self._fail(400, "invalid_grant: unknown iss", record)
        elif payload.get("aud") != own_uri:
            self._fail(400, "invalid_grant: aud must be " + own_uri, record)
        elif not isinstance(payload.get("exp"), (int, float)) or payload["exp"] <= now:
            self._fail(400, "invalid_grant: expired", record)
        elif not isinstance(payload.get("iat"), (int, float)) or payload["iat"] > now + 60:
            self._fail(400, "invalid_grant: iat in the future", record)
        else:
            self._record(record)
            self.send_json(200, {"access_token": self.state.issue(), "token_type": "Bearer",
                                 "expires_in": 3600})

    def _annotate(self, body):
        record = {"path": "/v1/images:annotate", "bytes": len(body)}
        auth = self.headers.get("Authorization", "")
        if not auth.startswith("Bearer ") or not self.state.valid(auth[len("Bearer "):]):
            self._fail(401, "Request had invalid authentication credentials.", record)
            return
        try:
            request = json.loads(body.decode("utf-8"))
            requests = request["requests"]
        except (ValueError, KeyError, TypeError, UnicodeDecodeError):
            self._fail(400, "body must be JSON with requests", record)
            return
        if not isinstance(requests, list) or len(requests) != 1 or not isinstance(requests[0], dict):
            self._fail(400, "exactly one request expected", record)
            return
        one = requests[0]
        features = one.get("features")
        record["features"] = features
        if features != [{"type": "DOCUMENT_TEXT_DETECTION"}]:
            self._fail(400, "exactly the feature DOCUMENT_TEXT_DETECTION expected", record)
            return
        try:
            data = base64.b64decode((one.get("image") or {}).get("content") or "", validate=True)
        except (binascii.Error, TypeError, AttributeError):
            self._fail(400, "image content must be Base64", record)
            return
        size = jpeg_size(data)
        record["jpeg_bytes"] = len(data)
        record["size"] = list(size) if size else None
        if size is None or not decodes(data):
            self._fail(400, "image is not a JPEG", record)
            return
        if max(size) > LONGEST_SIDE:
            self._fail(400, f"image long side above {LONGEST_SIDE}", record)
            return
        self._record(record)
        self.send_json(200, self.state.reply())
