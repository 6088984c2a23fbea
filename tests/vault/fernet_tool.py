#!/usr/bin/python3
"""Reference Fernet side for the vault tests.

fernet_tool.py encrypt|decrypt IN OUT, key from the pass phrase in the
environment variable TOVI_TEST_PASSPHRASE (SHA-256, URL-safe Base64).
encrypt: IN is a JSON list of hex plaintexts, OUT the list of tokens.
decrypt: IN is a JSON list of tokens, OUT the list of hex plaintexts (null when invalid).
"""

import base64
import hashlib
import json
import os
import sys

from cryptography.fernet import Fernet, InvalidToken


def main():
    mode, source, target = sys.argv[1:4]
    pass_phrase = os.environ["TOVI_TEST_PASSPHRASE"]
    fernet = Fernet(base64.urlsafe_b64encode(hashlib.sha256(pass_phrase.encode("utf-8")).digest()))
    items = json.load(open(source, encoding="utf-8"))
    if mode == "encrypt":
        out = [fernet.encrypt(bytes.fromhex(h)).decode("ascii") for h in items]
    else:
        out = []
        for token in items:
            try:
                out.append(fernet.decrypt(token.encode("ascii")).hex())
            except InvalidToken:
                out.append(None)
    json.dump(out, open(target, "w", encoding="utf-8"))


if __name__ == "__main__":
    main()
