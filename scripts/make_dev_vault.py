#!/usr/bin/python3
"""Builds the settings vault's table: every value of a plain settings file
becomes a Fernet token under the key derived from a pass phrase, except the
names given with --plain, which stay plain text.

Defaults make the development table from app/vault/dev/. A deployment runs it
with its own files and hands the output to the build as TOVI_VAULT_TABLE.
Nothing of the values or the pass phrase is printed.
"""

import argparse
import base64
import hashlib
import json
import pathlib
import sys

from cryptography.fernet import Fernet

ROOT = pathlib.Path(__file__).resolve().parent.parent
DEV = ROOT / "app" / "vault" / "dev"


def read_pass_phrase(path):
    text = path.read_text(encoding="utf-8")
    return text.splitlines()[0] if text else ""


def key_from_pass_phrase(pass_phrase):
    return base64.urlsafe_b64encode(hashlib.sha256(pass_phrase.encode("utf-8")).digest())


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--settings", type=pathlib.Path, default=DEV / "settings.dev.json")
    parser.add_argument("--passphrase", type=pathlib.Path, default=DEV / "passphrase.dev.txt")
    parser.add_argument("--out", type=pathlib.Path, default=DEV / "vault_table.dev.json")
    parser.add_argument("--plain", action="append", metavar="NAME",
                        help="keep this setting as plain text (repeatable; default: SITE_URL, BLOG_URL)")
    args = parser.parse_args()
    plain = set(args.plain if args.plain is not None else ["SITE_URL", "BLOG_URL"])

    settings = json.loads(args.settings.read_text(encoding="utf-8"))
    if not isinstance(settings, dict) or not all(isinstance(v, str) for v in settings.values()):
        sys.exit(f"{args.settings}: expected a JSON object of texts")
    pass_phrase = read_pass_phrase(args.passphrase)
    if not pass_phrase:
        sys.exit(f"{args.passphrase}: no pass phrase")
    fernet = Fernet(key_from_pass_phrase(pass_phrase))

    table = {}
    for name, value in settings.items():
        if name in plain:
            if value.startswith("gAAAAAB"):
                sys.exit(f"{name}: a plain value may not begin with gAAAAAB")
            table[name] = value
        else:
            table[name] = fernet.encrypt(value.encode("utf-8")).decode("ascii")
    args.out.write_text(json.dumps(table, ensure_ascii=False, indent=2) + "\n", encoding="utf-8")
    print(f"{args.out}: {len(table)} settings, {len(table) - len(plain & table.keys())} enciphered")


if __name__ == "__main__":
    main()
