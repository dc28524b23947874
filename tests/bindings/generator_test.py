#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""bindings/tools/generate.py on manifests made for the purpose: the build's own gives every binding its enums;
one where a group holds two names for one value (as STATUS_ONLINE and STATUS_PAPER_PRESENT in one enum would be)
is refused, and so is one that lacks a group an enum is made of.

Usage: generator_test.py MANIFEST (the build's manifest.json)"""

import copy
import json
import pathlib
import sys
import unittest

ROOT = pathlib.Path(__file__).resolve().parent.parent.parent
sys.dont_write_bytecode = True  # nothing written into the tree
sys.path.insert(0, str(ROOT / "bindings/tools"))
import generate  # noqa: E402  bindings/tools/generate.py

MANIFEST = json.loads(pathlib.Path(sys.argv.pop(1)).read_text(encoding="utf-8"))


def prepared(manifest):
    m = copy.deepcopy(manifest)
    m["constants"].sort(key=lambda c: (c["group"], c["value"], c["name"]))
    m["declarations"] = []
    return m


class Enums(unittest.TestCase):
    def test_every_enum_of_the_build_has_one_name_per_value(self):
        names = {type_name: [n for n, _ in members] for type_name, _d, members, _p in generate.groups(prepared(MANIFEST))}
        self.assertEqual(names["PaperStatus"], ["NONE", "PAPER_SENSOR", "PAPER_PRESENT"])
        self.assertNotIn("PAPER_PRESENT", names["Status"])
        self.assertEqual(names["QrModel"], ["MODEL_1", "MODEL_2", "AUTOMATIC"])
        self.assertEqual(names["BarcodeSystem"][-1], "GS1_128")

    def test_two_names_for_one_value_are_refused(self):
        m = copy.deepcopy(MANIFEST)
        for c in m["constants"]:
            if c["name"] == "TAVROPOS_STATUS_PAPER_PRESENT":
                c["group"] = "status"
        with self.assertRaises(SystemExit) as caught:
            list(generate.groups(prepared(m)))
        self.assertIn("Status.ONLINE and Status.PAPER_PRESENT are both 24", str(caught.exception))

    def test_a_missing_group_is_refused(self):
        m = copy.deepcopy(MANIFEST)
        m["constants"] = [c for c in m["constants"] if c["group"] != "align"]
        with self.assertRaises(SystemExit) as caught:
            list(generate.groups(prepared(m)))
        self.assertIn("align", str(caught.exception))


if __name__ == "__main__":
    unittest.main()
