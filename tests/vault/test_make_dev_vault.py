"""scripts/make_dev_vault.py: the development table written for a stand-in port base."""

import base64
import hashlib
import json
import pathlib
import re
import subprocess
import sys
import tempfile
import unittest

from cryptography.fernet import Fernet

ROOT = pathlib.Path(__file__).resolve().parents[2]
SCRIPT = ROOT / "scripts" / "make_dev_vault.py"
DEV = ROOT / "app" / "vault" / "dev"
sys.path.insert(0, str(ROOT / "standins" / "py"))
import ports  # noqa: E402


def make(*args):
    return subprocess.run([sys.executable, str(SCRIPT), *args], check=True, capture_output=True, text=True)


def deciphered(table_path):
    pass_phrase = (DEV / "passphrase.dev.txt").read_text(encoding="utf-8").splitlines()[0]
    fernet = Fernet(base64.urlsafe_b64encode(hashlib.sha256(pass_phrase.encode("utf-8")).digest()))
    table = json.loads(table_path.read_text(encoding="utf-8"))
    return {k: v if not v.startswith("gAAAAAB") else fernet.decrypt(v.encode()).decode("utf-8")
            for k, v in table.items()}


def stand_in_ports(settings):
    """Every port the settings name on 127.0.0.1, with the two settings that are bare ports."""
    found = [int(p) for v in settings.values() for p in re.findall(r"127\.0\.0\.1:([0-9]+)", v)]
    return found + [int(settings["FTPPR"]), int(settings["SMTP_PORT"])]


class PortBase(unittest.TestCase):
    def test_every_stand_in_port_moves_to_the_base(self):
        dev = json.loads((DEV / "settings.dev.json").read_text(encoding="utf-8"))
        for base in (27000, 18000, 41000):
            with self.subTest(base=base), tempfile.TemporaryDirectory() as d:
                out = pathlib.Path(d) / "t.json"
                make("--port-base", str(base), "--out", str(out), "--settings-out", str(pathlib.Path(d) / "s.json"))
                settings = deciphered(out)
                self.assertEqual(settings, json.loads((pathlib.Path(d) / "s.json").read_text(encoding="utf-8")))
                offsets = set(ports.OFFSETS.values())
                found = stand_in_ports(settings)
                self.assertGreater(len(found), 10)
                for port in found:
                    self.assertIn(port - base, offsets, port)
                self.assertEqual(settings["API_URL2"], f"https://127.0.0.1:{base + 443}/sql_gateway.php")
                self.assertEqual(json.loads(settings["GLOOL"])["token_uri"], f"https://127.0.0.1:{base + 447}/token")
                # Nothing but the ports differs from the development settings.
                strip = re.compile(r"127\.0\.0\.1:[0-9]+|^[0-9]+$")
                self.assertEqual({k: strip.sub("", v) for k, v in settings.items()},
                                 {k: strip.sub("", v) for k, v in dev.items()})

    def test_the_logins_are_the_stand_ins_own(self):
        settings = json.loads((DEV / "settings.dev.json").read_text(encoding="utf-8"))
        self.assertEqual((settings["API_KEY"], settings["APID"], settings["APPKEY"]),
                         (ports.GATEWAY_KEY, ports.OCR_APP_ID, ports.OCR_APP_KEY))
        self.assertEqual((settings["SFTPUSER"], settings["SFTPPASS"]), (ports.SFTP_USER, ports.SFTP_PASS))
        self.assertEqual((settings["EMAIL_USER"], settings["EMAIL_PASSWORD"]), (ports.SMTP_USER, ports.SMTP_PASS))
        self.assertEqual(settings["EMAIL_API_KEY"], ports.MAIL_API_KEY)

    def test_a_table_holding_the_values_already_is_left_alone(self):
        with tempfile.TemporaryDirectory() as d:
            out = pathlib.Path(d) / "t.json"
            make("--port-base", "27000", "--out", str(out))
            first = out.read_bytes()
            self.assertIn("already holds", make("--port-base", "27000", "--out", str(out)).stdout)
            self.assertEqual(out.read_bytes(), first)
            make("--port-base", "28000", "--out", str(out))
            self.assertEqual(deciphered(out)["FTPPR"], "28022")
            # The committed table is the one the development settings make, for base 18000.
            out.write_bytes((DEV / "vault_table.dev.json").read_bytes())
            self.assertIn("already holds", make("--out", str(out)).stdout)

    def test_a_base_the_stand_ins_cannot_use_is_refused(self):
        for base in ("80", "65200"):
            with self.subTest(base=base), tempfile.TemporaryDirectory() as d:
                result = subprocess.run([sys.executable, str(SCRIPT), "--port-base", base, "--out",
                                         str(pathlib.Path(d) / "t.json")], capture_output=True, text=True)
                self.assertNotEqual(result.returncode, 0)
                self.assertFalse((pathlib.Path(d) / "t.json").exists())


if __name__ == "__main__":
    unittest.main(verbosity=2)
