"""The image-annotation stand-in: token grant checks and annotate request checks."""

import base64
import json
import os
import tempfile
import time
import urllib.parse

import cv2
import numpy
from cryptography.hazmat.primitives import hashes, serialization
from cryptography.hazmat.primitives.asymmetric import padding, rsa

from standin_env import (ENV, StandinTest, control, https, recorded, run,
                         setUpModule)  # noqa: F401  (setUpModule is unittest's hook)


def b64url(data):
    return base64.urlsafe_b64encode(data).rstrip(b"=").decode("ascii")


def host():
    url = urllib.parse.urlsplit(ENV["TOVI_VISION_URL"])
    return f"{url.hostname}:{url.port}"


def dev_key():
    with open(ENV["TOVI_VISION_KEY"], "rb") as f:
        return serialization.load_pem_private_key(f.read(), password=None)


def assertion(key=None, alg="RS256", **claims):
    now = int(time.time())
    body = {"iss": ENV["TOVI_VISION_CLIENT_EMAIL"], "aud": ENV["TOVI_VISION_TOKEN_URL"],
            "scope": "vision", "iat": now, "exp": now + 3600}
    body.update(claims)
    signing = b64url(json.dumps({"alg": alg, "typ": "JWT"}).encode()) + "." + b64url(json.dumps(body).encode())
    sig = (key or dev_key()).sign(signing.encode("ascii"), padding.PKCS1v15(), hashes.SHA256())
    return signing + "." + b64url(sig)


def token_request(jwt, grant="urn:ietf:params:oauth:grant-type:jwt-bearer"):
    form = urllib.parse.urlencode({"grant_type": grant, "assertion": jwt}).encode()
    status, _, body = https(host(), "POST", "/token", form, {"Content-Type": "application/x-www-form-urlencoded"})
    return status, json.loads(body)


def jpeg(width, height):
    ok, data = cv2.imencode(".jpg", numpy.full((height, width, 3), 255, numpy.uint8))
    assert ok
    return data.tobytes()


def annotate(token, image_bytes, features=None, requests=None):
    request = {"image": {"content": base64.b64encode(image_bytes).decode()},
               "features": features if features is not None else [{"type": "DOCUMENT_TEXT_DETECTION"}]}
    body = json.dumps({"requests": requests if requests is not None else [request]}).encode()
    headers = {"Content-Type": "application/json"}
    if token:
        headers["Authorization"] = "Bearer " + token
    status, _, reply = https(host(), "POST", "/v1/images:annotate", body, headers)
    return status, json.loads(reply)


class TokenGrant(StandinTest):
    def test_a_signed_assertion_of_the_dev_key_gets_a_token(self):
        status, reply = token_request(assertion())
        self.assertEqual(status, 200, reply)
        self.assertEqual(reply["token_type"], "Bearer")
        self.assertTrue(reply["access_token"])

    def test_refusals(self):
        other = rsa.generate_private_key(public_exponent=65537, key_size=2048)
        cases = [
            ("another key", assertion(key=other)),
            ("unknown iss", assertion(iss="someone@else.example")),
            ("other aud", assertion(aud="https://localhost/token")),
            ("expired", assertion(exp=int(time.time()) - 5)),
            ("issued in the future", assertion(iat=int(time.time()) + 3600)),
            ("not RS256", assertion(alg="HS256")),
            ("malformed", "abc.def"),
        ]
        for name, jwt in cases:
            with self.subTest(name):
                status, reply = token_request(jwt)
                self.assertEqual(status, 400, reply)
        status, _ = token_request(assertion(), grant="client_credentials")
        self.assertEqual(status, 400)


class Annotate(StandinTest):
    def token(self):
        status, reply = token_request(assertion())
        self.assertEqual(status, 200)
        return reply["access_token"]

    def test_default_reply_finds_no_text_and_the_set_reply_is_given(self):
        token = self.token()
        status, reply = annotate(token, jpeg(300, 200))
        self.assertEqual((status, reply), (200, {"responses": [{}]}))
        wanted = {"responses": [{"fullTextAnnotation": {"pages": []}}]}
        self.assertEqual(control("POST", "/vision/reply", {"reply": wanted})[0], 200)
        self.assertEqual(annotate(token, jpeg(300, 200)), (200, wanted))
        record = [r for r in recorded("vision") if r["path"] == "/v1/images:annotate"][-1]
        self.assertEqual(record["size"], [300, 200])
        self.assertNotIn("Authorization", json.dumps(record))

    def test_reply_from_a_file(self):
        with tempfile.NamedTemporaryFile("w", suffix=".json", delete=False, encoding="utf-8") as f:
            json.dump({"responses": [{"error": {"message": "from file"}}]}, f)
            path = f.name
        try:
            self.assertEqual(control("POST", "/vision/reply", {"file": path})[0], 200)
            self.assertEqual(annotate(self.token(), jpeg(10, 10))[1]["responses"][0]["error"]["message"],
                             "from file")
        finally:
            os.remove(path)

    def test_refusals(self):
        token = self.token()
        ok, png = cv2.imencode(".png", numpy.zeros((4, 4, 3), numpy.uint8))
        one = {"image": {"content": base64.b64encode(jpeg(8, 8)).decode()},
               "features": [{"type": "DOCUMENT_TEXT_DETECTION"}]}
        cases = [
            ("no token", lambda: annotate("", jpeg(8, 8)), 401),
            ("unknown token", lambda: annotate("made-up", jpeg(8, 8)), 401),
            ("png", lambda: annotate(token, png.tobytes()), 400),
            ("long side above 4096", lambda: annotate(token, jpeg(4097, 10)), 400),
            ("two features", lambda: annotate(token, jpeg(8, 8), features=[
                {"type": "DOCUMENT_TEXT_DETECTION"}, {"type": "LABEL_DETECTION"}]), 400),
            ("other feature", lambda: annotate(token, jpeg(8, 8), features=[{"type": "TEXT_DETECTION"}]), 400),
            ("two images", lambda: annotate(token, b"", requests=[one, one]), 400),
        ]
        for name, call, expected in cases:
            with self.subTest(name):
                status, reply = call()
                self.assertEqual(status, expected, reply)
                self.assertIn("message", reply["error"])
        self.assertEqual(annotate(token, jpeg(4096, 10))[0], 200)


if __name__ == "__main__":
    run()
