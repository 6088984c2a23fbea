#!/usr/bin/env python3
"""Writes N copies of a TrueType font, each under its own family name, and a fontconfig file that adds
them to the system's fonts, so the macro tab's font list can be timed with several hundred families.

    make_families.py SOURCE.ttf OUT_DIR N [PREFIX]  ->  OUT_DIR/fonts.conf (use it as FONTCONFIG_FILE)

Fonts in folders below OUT_DIR are found too, so a second run into OUT_DIR/sub with another prefix
adds families made from another font.

Only the name table is replaced (family, full and PostScript names); the other tables stay as they are.
"""
import struct
import sys
from pathlib import Path


def name_table(family):
    records, strings = [], b""
    for name_id, text in ((1, family), (2, "Regular"), (4, family), (6, family.replace(" ", "")), (16, family)):
        data = text.encode("utf-16-be")
        records.append((3, 1, 0x409, name_id, len(data), len(strings)))
        strings += data
    header = struct.pack(">HHH", 0, len(records), 6 + 12 * len(records))
    return header + b"".join(struct.pack(">HHHHHH", *r) for r in records) + strings


def with_family(font, family):
    num_tables = struct.unpack(">H", font[4:6])[0]
    entries = []
    for i in range(num_tables):
        tag, checksum, offset, length = struct.unpack(">4sIII", font[12 + 16 * i:28 + 16 * i])
        entries.append([tag, checksum, offset, length])
    new_name = name_table(family)
    offset = (len(font) + 3) & ~3
    body = font + b"\0" * (offset - len(font)) + new_name
    directory = b""
    for tag, checksum, off, length in entries:
        if tag == b"name":
            off, length = offset, len(new_name)
        directory += struct.pack(">4sIII", tag, checksum, off, length)
    return body[:12] + directory + body[12 + 16 * num_tables:]


def main():
    source, out, count = Path(sys.argv[1]), Path(sys.argv[2]), int(sys.argv[3])
    prefix = sys.argv[4] if len(sys.argv) > 4 else "Bench Family"
    out.mkdir(parents=True, exist_ok=True)
    font = source.read_bytes()
    for i in range(count):
        (out / f"family_{i:04d}.ttf").write_bytes(with_family(font, f"{prefix} {i:04d}"))
    (out / "fonts.conf").write_text(
        '<?xml version="1.0"?>\n<!DOCTYPE fontconfig SYSTEM "fonts.dtd">\n<fontconfig>\n'
        '  <include ignore_missing="yes">/etc/fonts/fonts.conf</include>\n'
        f"  <dir>{out.resolve()}</dir>\n  <cachedir>{(out / 'cache').resolve()}</cachedir>\n</fontconfig>\n")


if __name__ == "__main__":
    main()
