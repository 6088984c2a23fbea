"""Building only the program gives a program that starts: its data and CA bundle come with it.

The program reads its form, pictures and templates from beside itself and verifies its peers against the
CA bundle there; both are copied by targets of their own. A fresh configure of the source tree, asked for
CMake's code model, shows which targets a build of the program alone also builds.
"""

import json
import pathlib
import subprocess
import sys
import tempfile
import unittest

ROOT = pathlib.Path(__file__).resolve().parents[2]
CMAKE = sys.argv[1] if len(sys.argv) > 1 else "cmake"
GENERATOR = sys.argv[2] if len(sys.argv) > 2 else ""


def code_model(build):
    query = build / ".cmake" / "api" / "v1" / "query"
    query.mkdir(parents=True)
    (query / "codemodel-v2").touch()
    command = [CMAKE, "-S", str(ROOT), "-B", str(build), "-DTOVI_BUILD_TESTS=OFF"]
    if GENERATOR:
        command += ["-G", GENERATOR]
    subprocess.run(command, check=True, capture_output=True, text=True)
    reply = build / ".cmake" / "api" / "v1" / "reply"
    index = json.loads(next(reply.glob("index-*.json")).read_text())
    model = json.loads((reply / index["reply"]["codemodel-v2"]["jsonFile"]).read_text())
    targets = {}
    for entry in model["configurations"][0]["targets"]:
        target = json.loads((reply / entry["jsonFile"]).read_text())
        targets[entry["id"]] = (entry["name"], [d["id"] for d in target.get("dependencies", [])])
    return targets


def built_with(targets, name):
    """Every target a build of `name` alone builds first."""
    ids = [i for i, (n, _) in targets.items() if n == name]
    seen, todo = set(), list(ids)
    while todo:
        for dep in targets[todo.pop()][1]:
            if dep not in seen:
                seen.add(dep)
                todo.append(dep)
    return {targets[i][0] for i in seen}


class ProgramTarget(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.dir = tempfile.TemporaryDirectory()
        cls.targets = code_model(pathlib.Path(cls.dir.name))

    @classmethod
    def tearDownClass(cls):
        cls.dir.cleanup()

    def test_building_the_program_alone_brings_what_it_reads_at_start(self):
        names = {n for n, _ in self.targets.values()}
        self.assertIn("ToviToviNote", names)
        along = built_with(self.targets, "ToviToviNote")
        self.assertIn("mainwin_25", along, "the entry loads the main unit by name")
        self.assertIn("tovi_data", along, "the form, pictures and templates beside the program")
        if "tovi_cacert" in names:
            self.assertIn("tovi_cacert", along, "the CA bundle beside the program")


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
