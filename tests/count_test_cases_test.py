#!/usr/bin/python3
"""What ./run test's summary counts: each kind of ctest entry, from small reports written here."""

import json
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

COUNTER = Path(__file__).with_name("count_test_cases.py")


def JunitCase(name, status, inner=""):
    return f'<testcase name="{name}" classname="{name}" time="0.01" status="{status}">{inner}</testcase>'


PASSED = ("run", "")
FAILED = ("run", '<failure message="Failed"/>')
SKIPPED_BY_ITSELF = ("notrun", '<skipped message="SKIP_REGULAR_EXPRESSION_MATCHED"/>')
NOT_FOUND = ("notrun", '<skipped message="Unable to find executable"/>')

# A Windows program's own report: two cases passed, one skipped itself, one failed.
WINDOWS_REPORT = """<testsuites>
  <testsuite name="S">
    <testcase name="a" status="run" result="completed"/>
    <testcase name="b" status="run" result="completed"/>
    <testcase name="c" status="run" result="skipped"/>
    <testcase name="d" status="run" result="completed"><failure message="x"/></testcase>
  </testsuite>
</testsuites>"""
WINDOWS_REPORT_ALL_PASSED = """<testsuites><testsuite name="S">
    <testcase name="a" status="run" result="completed"/></testsuite></testsuites>"""

# (what is checked, the entries: (name, junit outcome or None for none, properties, report),
#  the first line printed, the further lines)
CASES = [
    ("a native case that passed, and one that failed", [("p", PASSED, {}, None), ("f", FAILED, {}, None)],
     "1 1 0", []),
    ("a case that skipped itself counts as neither, and apart", [("p", PASSED, {}, None), ("s", SKIPPED_BY_ITSELF, {}, None)],
     "1 0 1", []),
    ("an entry ctest could not run is a failure", [("n", NOT_FOUND, {}, None)], "0 1 0", []),
    ("an entry missing from the report is a failure", [("m", None, {}, None)], "0 1 0", []),
    ("a program's report counts its cases, its skipped ones as neither, and apart",
     [("w", FAILED, {}, WINDOWS_REPORT)], "2 1 1", []),
    ("a program that failed with no failed case in its report counts one more",
     [("w", FAILED, {}, WINDOWS_REPORT_ALL_PASSED)], "1 1 0", []),
    ("a fixture is no case, and one that failed is named",
     [("start", FAILED, {"FIXTURES_SETUP": "wine"}, None), ("end", PASSED, {"FIXTURES_CLEANUP": "wine"}, None),
      ("p", PASSED, {}, None)],
     "1 0 0", ["fixture start failed"]),
]


def Count(folder, entries):
    tests, junit = [], []
    for name, outcome, properties, report in entries:
        test = {"name": name, "command": [name],
                "properties": [{"name": key, "value": value} for key, value in properties.items()]}
        if report is not None:
            (folder / f"{name}.xml").write_text(report)
            test["command"].append(f"--gtest_output=xml:{name}.xml")
            test["properties"].append({"name": "WORKING_DIRECTORY", "value": str(folder)})
        tests.append(test)
        if outcome is not None:
            junit.append(JunitCase(name, *outcome))
    (folder / "tests.json").write_text(json.dumps({"tests": tests}))
    (folder / "junit.xml").write_text("<testsuite>" + "".join(junit) + "</testsuite>")
    result = subprocess.run([sys.executable, "-B", str(COUNTER), str(folder / "tests.json"), str(folder / "junit.xml")],
                            capture_output=True, text=True, check=True)
    return result.stdout.splitlines()


class CountTestCases(unittest.TestCase):
    def test_each_kind_of_entry(self):
        for what, entries, first, further in CASES:
            with self.subTest(what), tempfile.TemporaryDirectory() as folder:
                lines = Count(Path(folder), entries)
                self.assertEqual(lines[0], first)
                self.assertEqual(lines[1:], further)


if __name__ == "__main__":
    unittest.main()
