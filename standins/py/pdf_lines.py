"""What the math OCR stand-in reads from an uploaded PDF: the result document's pages and lines.

A page with a text layer gives its lines as the PDF holds them (MuPDF's structured text, through
mutool): the characters of one line, their box, their size; text between "$" stays as it is. A
page without one (a scan) is read by Tesseract with its Korean and English data; a page where
neither finds anything has no lines. Columns come from the lines' positions: a vertical gap that
no narrow line crosses divides the page.

Page units are those of a 144-dpi page image (2 per PDF point), as region, font_size and
page_width of the result say.
"""

import csv
import io
import os
import re
import shutil
import statistics
import subprocess
import tempfile
import xml.etree.ElementTree as ET

SCALE = 2.0  # page units per PDF point
OCR_DPI = 300
MUTOOL = "mutool"
TESSERACT = "tesseract"
TIMEOUT = 120


class BadPageRanges(ValueError):
    pass


def page_count(path):
    out = subprocess.run([MUTOOL, "info", path], capture_output=True, text=True, timeout=TIMEOUT).stdout
    match = re.search(r"^Pages:\s*(\d+)", out, re.M)
    if not match:
        raise ValueError("not a readable PDF")
    return int(match.group(1))


def pages_of(ranges, count):
    """The 1-based pages an options "page_ranges" text names ("2-4,7"), in order; all for none."""
    if ranges is None or ranges == "":
        return list(range(1, count + 1))
    pages = []
    for part in str(ranges).split(","):
        match = re.fullmatch(r"\s*(\d+)\s*(?:-\s*(\d+)\s*)?", part)
        if not match:
            raise BadPageRanges(f"Bad page ranges: {ranges}")
        first, last = int(match.group(1)), int(match.group(2) or match.group(1))
        if first < 1 or last < first or last > count:
            raise BadPageRanges(f"Bad page ranges: {ranges} (the document has {count} pages)")
        pages.extend(p for p in range(first, last + 1) if p not in pages)
    return pages


def _stext(path, page):
    xml = subprocess.run([MUTOOL, "draw", "-q", "-F", "stext", "-o", "-", path, str(page)],
                         capture_output=True, timeout=TIMEOUT).stdout
    # A glyph without a Unicode mapping comes as its raw code, which XML does not allow.
    xml = re.sub(rb"&#x(?:[0-8bcef]|1[0-9a-f]);", b"&#xfffd;", xml)
    return ET.fromstring(xml).find("page")


def readable(lines):
    """False for a text layer that is mostly glyphs without a Unicode mapping (read it as a scan)."""
    text = "".join(t for t, _, _ in lines)
    return bool(text.strip()) and text.count("\ufffd") < 0.2 * len(text)


def _line_of_chars(runs):
    """(text, box, size) of one line made of runs of characters [(c, x0, y0, x1, y1, size)]: each
    run's text as the PDF has it, a blank between runs."""
    chars = [c for run in runs for c in run]
    text = " ".join("".join(c[0] for c in run).strip() for run in sorted(runs, key=lambda r: r[0][1]))
    box = (min(ch[1] for ch in chars), min(ch[2] for ch in chars),
           max(ch[3] for ch in chars), max(ch[4] for ch in chars))
    sizes = [ch[5] for ch in chars if ch[0].strip()]
    return text.strip(), box, statistics.median(sizes or [chars[0][5]])


def text_layer_lines(path, page):
    """(width, height, lines) of a page's text layer, in PDF points; lines as (text, box, size)."""
    root = _stext(path, page)
    width, height = float(root.get("width")), float(root.get("height"))
    runs = []
    for line in root.iter("line"):
        chars = []
        for font in line.iter("font"):
            size = float(font.get("size"))
            for ch in font.iter("char"):
                q = [float(v) for v in ch.get("quad").split()]
                xs, ys = q[0::2], q[1::2]
                chars.append((ch.get("c"), min(xs), min(ys), max(xs), max(ys), size))
        if any(c[0].strip() for c in chars):
            runs.append(sorted(chars, key=lambda c: c[1]))
    # Runs on one baseline (another font, an equation set apart) make one line, left to right.
    runs.sort(key=lambda r: (min(c[2] for c in r), min(c[1] for c in r)))
    merged = []  # lists of runs
    for run in runs:
        top, bottom = min(c[2] for c in run), max(c[4] for c in run)
        left, right, size = min(c[1] for c in run), max(c[3] for c in run), run[0][5]
        for other in merged:
            chars = [c for r in other for c in r]
            o_top, o_bottom = min(c[2] for c in chars), max(c[4] for c in chars)
            overlap = min(bottom, o_bottom) - max(top, o_top)
            # The space between the two, on either side; boxes that overlap are one line.
            gap = max(left, min(c[1] for c in chars)) - min(right, max(c[3] for c in chars))
            if overlap > 0.5 * min(bottom - top, o_bottom - o_top) and gap < 3 * size:
                other.append(run)
                break
        else:
            merged.append([run])
    return width, height, [_line_of_chars(r) for r in merged]


def scanned_lines(path, page, languages="kor+eng"):
    """(width, height, lines) of a page read by Tesseract, in PDF points; [] when it reads nothing."""
    if shutil.which(TESSERACT) is None:
        raise RuntimeError("tesseract is not installed (scripts/packages.txt)")
    with tempfile.TemporaryDirectory() as work:
        picture = os.path.join(work, "page.png")
        subprocess.run([MUTOOL, "draw", "-q", "-r", str(OCR_DPI), "-c", "gray", "-o", picture, path, str(page)],
                       check=True, capture_output=True, timeout=TIMEOUT)
        # The page's own layout first; a sparse page it finds nothing on is read as one column.
        for mode in ("3", "4"):
            tsv = subprocess.run([TESSERACT, picture, "stdout", "-l", languages, "--psm", mode, "tsv"],
                                 capture_output=True, text=True, timeout=TIMEOUT, check=True).stdout
            if any(r.split("\t")[0] == "5" and r.split("\t")[-1].strip() for r in tsv.splitlines()[1:]):
                break
    root = _stext(path, page)
    width, height = float(root.get("width")), float(root.get("height"))
    to_pt = 72.0 / OCR_DPI
    words = {}
    for row in csv.DictReader(io.StringIO(tsv), delimiter="\t", quoting=csv.QUOTE_NONE):
        if row.get("level") != "5" or not (row.get("text") or "").strip() or float(row.get("conf") or -1) < 30:
            continue
        key = (int(row["block_num"]), int(row["par_num"]), int(row["line_num"]))
        box = [int(row[k]) * to_pt for k in ("left", "top", "width", "height")]
        words.setdefault(key, []).append((row["text"].strip(), box))
    lines = []
    for key in sorted(words):
        ws = sorted(words[key], key=lambda w: w[1][0])
        x0 = min(w[1][0] for w in ws)
        y0 = min(w[1][1] for w in ws)
        x1 = max(w[1][0] + w[1][2] for w in ws)
        y1 = max(w[1][1] + w[1][3] for w in ws)
        size = statistics.median(w[1][3] for w in ws)
        # Tesseract may cut a Korean word in pieces; only a visible gap is a blank.
        text = ws[0][0]
        for prev, word in zip(ws, ws[1:]):
            gap = word[1][0] - (prev[1][0] + prev[1][2])
            text += (" " if gap > 0.25 * size else "") + word[0]
        lines.append((text, (x0, y0, x1, y1), size))
    return width, height, lines


def column_edges(boxes, width):
    """Left edges of the columns after the first: the middles of vertical gaps, at least 2% of the
    page wide, that no line narrower than half the page crosses."""
    narrow = [b for b in boxes if b[2] - b[0] < 0.5 * width]
    if len(narrow) < 2:
        return []
    cells = [0] * (int(width) + 1)
    for x0, _, x1, _ in narrow:
        for x in range(max(int(x0), 0), min(int(x1) + 1, len(cells))):
            cells[x] = 1
    left, right = int(min(b[0] for b in narrow)), int(max(b[2] for b in narrow))
    edges, start = [], None
    for x in range(left, right + 1):
        if not cells[x] and start is None:
            start = x
        elif cells[x] and start is not None:
            if x - start >= 0.02 * width:
                edges.append((start + x) / 2)
            start = None
    return edges


def page_result(number, width, height, lines):
    """One page of the result document, lines in reading order: column by column, top to bottom."""
    edges = column_edges([box for _, box, _ in lines], width)
    out = []
    for text, (x0, y0, x1, y1), size in lines:
        column = sum(1 for e in edges if x0 >= e)
        out.append({
            "text": text,
            "font_size": max(1, round(size * SCALE)),
            "column": column,
            "is_handwritten": False,
            "region": {"top_left_x": round(x0 * SCALE), "top_left_y": round(y0 * SCALE),
                       "width": max(1, round((x1 - x0) * SCALE)), "height": max(1, round((y1 - y0) * SCALE))},
        })
    out.sort(key=lambda ln: (ln["column"], ln["region"]["top_left_y"], ln["region"]["top_left_x"]))
    return {"page": number, "page_width": round(width * SCALE), "page_height": round(height * SCALE),
            "lines": out}


def read_pdf(path, ranges=None, progress=None):
    """The result document of the pages `ranges` names; progress(done, total) after each page.
    Raises BadPageRanges for a range the document does not have."""
    pages = pages_of(ranges, page_count(path))
    result = []
    for i, number in enumerate(pages):
        width, height, lines = text_layer_lines(path, number)
        if not readable(lines):
            width, height, lines = scanned_lines(path, number)
        result.append(page_result(number, width, height, lines))
        if progress:
            progress(i + 1, len(pages))
    return {"pages": result}
