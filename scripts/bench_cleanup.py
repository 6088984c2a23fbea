#!/usr/bin/python3
"""The clean-up tools' shading and red-ink removal in Python and OpenCV, for the side-by-side
benchmark in tests/bench_cleanup (run by scripts/bench.sh).

    bench_cleanup.py PAGE.png OUT_FOLDER RUNS

Prints "python_ms <median>" for one shading plus one red-ink removal, and writes both results as
python_shading.png and python_red.png into OUT_FOLDER so the caller can check they are identical.
"""

import statistics
import sys
import time

import cv2
import numpy as np

K3 = np.ones((3, 3), np.uint8)
K5 = np.ones((5, 5), np.uint8)


def remove_shading(img, threshold):
    gray = cv2.cvtColor(img, cv2.COLOR_BGR2GRAY)
    out = img.copy()
    out[gray > threshold] = (255, 255, 255)
    return out


def remove_red(img, black_thresh=90):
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
    out[(red > 0) & (dark == 0)] = (255, 255, 255)
    out[(red > 0) & (dark > 0)] = (0, 0, 0)
    return out


def main():
    page = cv2.imread(sys.argv[1], cv2.IMREAD_COLOR)
    runs = int(sys.argv[3])
    remove_shading(page, 210)
    remove_red(page)
    times = []
    for _ in range(runs):
        t0 = time.perf_counter()
        shaded = remove_shading(page, 210)
        red = remove_red(page)
        times.append((time.perf_counter() - t0) * 1000)
    cv2.imwrite(f"{sys.argv[2]}/python_shading.png", shaded)
    cv2.imwrite(f"{sys.argv[2]}/python_red.png", red)
    print(f"python_ms {statistics.median(times):.3f}")


if __name__ == "__main__":
    main()
