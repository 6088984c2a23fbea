#!/usr/bin/env python3
"""Runs every GoogleTest program of a build folder once as one process, its tests shuffled.

ctest starts each test in a process of its own, so a test that leans on what another left
behind (a global, a thread still running) passes there; one process over the whole program,
in a random order, shows it. Programs with tests labelled "standins" run one after another,
because they switch the shared stand-ins' modes; the others run side by side.

usage: one_process_runs.py BUILD_DIR [-j N] [-- extra gtest arguments, e.g. --gtest_random_seed=7]
Exits non-zero when a program failed; its seed and the end of its output are printed.
"""
import argparse
import concurrent.futures
import json
import os
import re
import subprocess
import sys
import time

TIMEOUT_SECONDS = 1800


def programs(build_dir):
    listing = subprocess.run(["ctest", "--test-dir", build_dir, "--show-only=json-v1"],
                             check=True, capture_output=True, text=True).stdout
    found = {}
    for test in json.loads(listing).get("tests", []):
        command = test.get("command") or []
        if not any(arg.startswith("--gtest_filter=") for arg in command[1:]):
            continue
        entry = found.setdefault(command[0], {"labels": set(), "env": {}, "cwd": None})
        for prop in test.get("properties", []):
            if prop["name"] == "LABELS":
                entry["labels"].update(prop["value"])
            elif prop["name"] == "ENVIRONMENT":
                for pair in prop["value"]:
                    name, _, value = pair.partition("=")
                    entry["env"][name] = value
            elif prop["name"] == "WORKING_DIRECTORY":
                entry["cwd"] = prop["value"]
    return found


def run(program, entry, extra):
    env = dict(os.environ)
    env.update(entry["env"])
    started = time.monotonic()
    try:
        done = subprocess.run([program, "--gtest_shuffle", *extra], env=env, cwd=entry["cwd"],
                              capture_output=True, text=True, errors="replace", timeout=TIMEOUT_SECONDS)
        output, code = done.stdout + done.stderr, done.returncode
    except subprocess.TimeoutExpired as e:
        output = (e.stdout or b"").decode(errors="replace") if isinstance(e.stdout, bytes) else (e.stdout or "")
        output += f"\n(no end after {TIMEOUT_SECONDS} s)"
        code = -1
    return program, code, output, time.monotonic() - started


def report(result):
    program, code, output, seconds = result
    name = os.path.basename(program)
    if code == 0:
        print(f"{name}: ok ({seconds:.0f} s)", flush=True)
        return True
    seed = re.search(r"Randomizing tests' orders with a seed of (\d+)", output)
    print(f"{name}: FAILED (exit {code}, seed {seed.group(1) if seed else '?'}, {seconds:.0f} s)", flush=True)
    print("\n".join(output.splitlines()[-60:]), flush=True)
    return False


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build_dir")
    parser.add_argument("-j", type=int, default=4)
    parser.add_argument("extra", nargs="*")
    args = parser.parse_args()
    found = programs(args.build_dir)
    shared = [p for p, e in sorted(found.items()) if "standins" in e["labels"]]
    alone = [p for p, e in sorted(found.items()) if "standins" not in e["labels"]]
    ok = True
    with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, args.j)) as pool:
        side_by_side = [pool.submit(run, p, found[p], args.extra) for p in alone]
        for p in shared:
            ok = report(run(p, found[p], args.extra)) and ok
        for f in concurrent.futures.as_completed(side_by_side):
            ok = report(f.result()) and ok
    print(f"{len(found)} programs, each once in one process: {'all passed' if ok else 'FAILURES above'}")
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
