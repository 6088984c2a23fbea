#!/usr/bin/python3
"""The clean-up tools' page operations in Python and OpenCV, written from their description, for the
side-by-side benchmark tests/bench_cleanup (run by scripts/bench.sh).

    bench_cleanup.py PAGE.png BLOCKS.json OUT_FOLDER

BLOCKS.json holds {"blocks": [{"id", "x", "y", "w", "h"}, ...], "removal_ids": [...]} for the
handwriting removal. The script then reads one operation name a line from its standard input
(shading, red, handwriting, rotate90, rotate180, rotate270), runs that operation once on the page
and answers "<name> <milliseconds>", so the caller can interleave its own rounds with these. On
"save" it writes each operation's last result as OUT_FOLDER/python_<name>.png and answers "saved";
end of input ends it.
"""

import json
import math
import sys
import time

import cv2
import numpy as np

K3 = np.ones((3, 3), np.uint8)
K5 = np.ones((5, 5), np.uint8)
CROSS = cv2.getStructuringElement(cv2.MORPH_ELLIPSE, (3, 3))
WHITE = (255, 255, 255)


def rotate_page_image(img, angle):
    if angle == 0:
        return img.copy()
    h, w = img.shape[:2]
    theta = math.radians(angle)
    new_w = math.ceil(abs(h * math.sin(theta)) + abs(w * math.cos(theta)))
    new_h = math.ceil(abs(w * math.sin(theta)) + abs(h * math.cos(theta)))
    m = cv2.getRotationMatrix2D((w / 2, h / 2), angle, 1.0)
    m[0, 2] += new_w / 2 - w / 2
    m[1, 2] += new_h / 2 - h / 2
    return cv2.warpAffine(img, m, (new_w, new_h), flags=cv2.INTER_LINEAR,
                          borderMode=cv2.BORDER_CONSTANT, borderValue=WHITE)


def remove_background_shading(img, threshold):
    gray = cv2.cvtColor(img, cv2.COLOR_BGR2GRAY)
    out = img.copy()
    out[gray > threshold] = WHITE
    return out


def remove_red_ink(img, black_thresh=90):
    hsv = cv2.cvtColor(img, cv2.COLOR_BGR2HSV)
    low = cv2.inRange(hsv, (0, 30, 20), (15, 255, 255))
    high = cv2.inRange(hsv, (170, 60, 60), (180, 255, 255))
    red = cv2.bitwise_or(low, high)
    red = cv2.morphologyEx(red, cv2.MORPH_CLOSE, K5, iterations=2)
    red = cv2.dilate(red, K3, iterations=1)
    gray = cv2.cvtColor(img, cv2.COLOR_BGR2GRAY)
    dark = ((gray <= black_thresh) * 255).astype(np.uint8)
    dark = cv2.dilate(dark, K3, iterations=1)
    out = img.copy()
    out[(red > 0) & (dark == 0)] = WHITE
    out[(red > 0) & (dark > 0)] = (0, 0, 0)
    return out


def apply_handwriting_removal(img, blocks, removal_ids):
    out = img.copy()
    gray = cv2.cvtColor(out, cv2.COLOR_BGR2GRAY)
    ink = ((gray <= 200) * 255).astype(np.uint8)
    h, w = gray.shape
    removal = np.zeros((h, w), np.uint8)
    for b in blocks:
        if b.get("id") not in removal_ids:
            continue
        bx, by, bw, bh = int(b["x"]), int(b["y"]), int(b["w"]), int(b["h"])
        if bw <= 0 or bh <= 0:
            continue
        x1, y1 = max(0, bx - 15), max(0, by - 15)
        x2, y2 = min(w, bx + bw + 15), min(h, by + bh + 15)
        if x2 > x1 and y2 > y1:
            cv2.rectangle(removal, (x1, y1), (x2, y2), 255, -1)
    final = cv2.bitwise_and(ink, removal)
    final = cv2.morphologyEx(final, cv2.MORPH_OPEN, CROSS)
    out[final > 0] = WHITE
    return out


def main():
    page = cv2.imread(sys.argv[1], cv2.IMREAD_COLOR)
    with open(sys.argv[2], encoding="utf-8") as f:
        spec = json.load(f)
    blocks, removal_ids = spec["blocks"], set(spec["removal_ids"])
    operations = {
        "shading": lambda: remove_background_shading(page, 210),
        "red": lambda: remove_red_ink(page, 90),
        "handwriting": lambda: apply_handwriting_removal(page, blocks, removal_ids),
        "rotate90": lambda: rotate_page_image(page, 90),
        "rotate180": lambda: rotate_page_image(page, 180),
        "rotate270": lambda: rotate_page_image(page, 270),
    }
    last = {}
    for line in sys.stdin:
        name = line.strip()
        if name == "save":
            for key, image in last.items():
                cv2.imwrite(f"{sys.argv[3]}/python_{key}.png", image)
            print("saved", flush=True)
        elif name in operations:
            t0 = time.perf_counter()
            last[name] = operations[name]()
            print(f"{name} {(time.perf_counter() - t0) * 1000:.3f}", flush=True)
        elif name:
            print(f"unknown {name}", flush=True)


if __name__ == "__main__":
    main()
