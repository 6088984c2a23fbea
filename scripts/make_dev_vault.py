#!/usr/bin/python3
"""Builds the settings vault's table: every value of a plain settings file
becomes a Fernet token under the key derived from a pass phrase, except the
names given with --plain, which stay plain text.

Defaults make the development table from app/vault/dev/. A deployment runs it
with its own files and hands the output to the build as TOVI_VAULT_TABLE.
Nothing of the values or the pass phrase is printed.

--port-base N writes the development settings for local stand-ins started on
port base N (standins.sh's TOVI_STANDIN_PORT_BASE): every stand-in port of
the settings, written for base 18000, moves to N plus the same offset. The
build runs it so (TOVI_DEV_PORT_BASE) for any base but 18000.

A table that already holds exactly these values under this pass phrase is
left as it is, so an unchanged build is not rebuilt.
"""

import argparse
import base64
import hashlib
import json
import pathlib
import re
import sys

from cryptography.fernet import Fernet, InvalidToken

ROOT = pathlib.Path(__file__).resolve().parent.parent
DEV = ROOT / "app" / "vault" / "dev"
# The port base the development settings are written for.
DEV_PORT_BASE = 18000

sys.path.insert(0, str(ROOT / "standins" / "py"))
import ports  # noqa: E402  (the stand-ins' own offsets)


def rebased(settings, base):
    """The settings with every stand-in port moved from DEV_PORT_BASE to base."""
    offsets = set(ports.OFFSETS.values())

    def move(port):
        n = int(port)
        return str(base + n - DEV_PORT_BASE) if n - DEV_PORT_BASE in offsets else port

    out = {}
    for name, value in settings.items():
        if re.fullmatch(r"[0-9]+", value):
            out[name] = move(value)
        else:
            out[name] = re.sub(r"(?<=127\.0\.0\.1:)([0-9]+)", lambda m: move(m.group(1)), value)
    return out


def holds(path, table_plain, fernet):
    """True when the table at path holds exactly these values, names in this order."""
    try:
        old = json.loads(path.read_text(encoding="utf-8"))
    except (OSError, ValueError):
        return False
    if not isinstance(old, dict) or list(old) != list(table_plain):
        return False
    for name, (value, plain) in table_plain.items():
        token = old[name]
        if plain:
            if token != value:
                return False
            continue
        try:
            if not isinstance(token, str) or fernet.decrypt(token.encode("ascii")).decode("utf-8") != value:
                return False
        except (InvalidToken, UnicodeError, ValueError):
            return False
    return True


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
    parser.add_argument("--port-base", type=int, metavar="N",
                        help="move the stand-in ports of the settings to port base N")
    parser.add_argument("--settings-out", type=pathlib.Path, metavar="FILE",
                        help="also write the plain settings the table holds (after --port-base)")
    args = parser.parse_args()
    plain = set(args.plain if args.plain is not None else ["SITE_URL", "BLOG_URL"])

    settings = json.loads(args.settings.read_text(encoding="utf-8"))
    if not isinstance(settings, dict) or not all(isinstance(v, str) for v in settings.values()):
        sys.exit(f"{args.settings}: expected a JSON object of texts")
    if args.port_base is not None:
        if not 1024 <= args.port_base <= 65535 - max(ports.OFFSETS.values()):
            sys.exit(f"--port-base {args.port_base}: not a port base the stand-ins can start on")
        settings = rebased(settings, args.port_base)
    if args.settings_out is not None:
        text = json.dumps(settings, ensure_ascii=False, indent=2) + "\n"
        if not args.settings_out.exists() or args.settings_out.read_text(encoding="utf-8") != text:
            args.settings_out.write_text(text, encoding="utf-8")
    pass_phrase = read_pass_phrase(args.passphrase)
    if not pass_phrase:
        sys.exit(f"{args.passphrase}: no pass phrase")
    fernet = Fernet(key_from_pass_phrase(pass_phrase))

    for name in plain & settings.keys():
        if settings[name].startswith("gAAAAAB"):
            sys.exit(f"{name}: a plain value may not begin with gAAAAAB")
    wanted = {name: (value, name in plain) for name, value in settings.items()}
    if holds(args.out, wanted, fernet):
        print(f"{args.out}: already holds these {len(wanted)} settings")
        return
    table = {}
    for name, (value, keep_plain) in wanted.items():
        table[name] = value if keep_plain else fernet.encrypt(value.encode("utf-8")).decode("ascii")
    args.out.write_text(json.dumps(table, ensure_ascii=False, indent=2) + "\n", encoding="utf-8")
    print(f"{args.out}: {len(table)} settings, {len(table) - len(plain & table.keys())} enciphered")


if __name__ == "__main__":
    main()
