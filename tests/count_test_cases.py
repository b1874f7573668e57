#!/usr/bin/python3
"""Counts the test cases of one ctest run, so that every stage of ./run test counts the same unit.

usage: count_test_cases.py TESTS_JSON JUNIT_XML

TESTS_JSON is what "ctest --show-only=json-v1" printed for the build, JUNIT_XML what its run
wrote with --output-junit. One test case is:
- each case of a GoogleTest program that runs as one ctest entry (the Windows programs, which
  name their report with --gtest_output=xml:PATH, PATH relative to the folder they run in),
  read from that report; a program that failed
  while its report shows no failed case (it crashed, or wrote no report) counts one failed case
  more, so that its failure is never lost;
- each other ctest entry: a GoogleTest case that ctest runs on its own (natively), an end-to-end
  scenario, a release check, a corpus replay, a fuzz run, the plugin code check.
A case that skipped itself (GTEST_SKIP: a loop this processor cannot run) counts as neither, and
is counted apart, so that a stage shows what it left out; an entry that ctest did not run for any
other reason counts as failed. The fixtures that start and
end the Wine session are no test cases; one that fails is named.

Prints "<passed> <failed> <skipped>" on its first line, then one line per failed fixture."""

import json
import sys
import xml.etree.ElementTree as ElementTree
from pathlib import Path

REPORT_OPTION = "--gtest_output=xml:"


def Properties(test):
    return {item["name"]: item["value"] for item in test.get("properties", [])}


def ReportPath(test):
    """The report a GoogleTest program names, relative to the folder it runs in; None for none."""
    for argument in test.get("command", []):
        if argument.startswith(REPORT_OPTION):
            return Path(Properties(test).get("WORKING_DIRECTORY", ".")) / argument[len(REPORT_OPTION):]
    return None


def ReportCases(path):
    """(passed, failed, skipped) of a GoogleTest report, or None when there is none to read."""
    if path is None or not path.is_file():
        return None
    try:
        root = ElementTree.parse(path).getroot()
    except ElementTree.ParseError:
        return None
    passed = failed = skipped = 0
    for case in root.iter("testcase"):
        if case.get("status") == "notrun" or case.get("result") == "skipped":
            skipped += 1
        elif case.find("failure") is not None:
            failed += 1
        else:
            passed += 1
    return passed, failed, skipped


# What ctest writes into its report for an entry whose output matched the entry's
# SKIP_REGULAR_EXPRESSION (gtest_discover_tests sets it to GoogleTest's "[  SKIPPED ]").
SKIPPED_BY_ITSELF = "SKIP_REGULAR_EXPRESSION_MATCHED"


def Outcome(case):
    """"passed", "failed" or "skipped" for one entry of ctest's report."""
    skipped = case.find("skipped")
    if case.get("status") == "notrun" and skipped is not None and skipped.get("message") == SKIPPED_BY_ITSELF:
        return "skipped"
    return "passed" if case.get("status") == "run" and case.find("failure") is None else "failed"


def Outcomes(junit_path):
    """Each ctest entry's name and its outcome."""
    root = ElementTree.parse(junit_path).getroot()
    return {case.get("name"): Outcome(case) for case in root.iter("testcase")}


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    tests = json.loads(Path(sys.argv[1]).read_text())["tests"]
    outcomes = Outcomes(sys.argv[2])
    passed = failed = skipped = 0
    failed_fixtures = []
    for test in tests:
        name = test["name"]
        outcome = outcomes.get(name, "failed")
        entry_passed = outcome == "passed"
        properties = Properties(test)
        if "FIXTURES_SETUP" in properties or "FIXTURES_CLEANUP" in properties:
            if not entry_passed:
                failed_fixtures.append(name)
            continue
        cases = ReportCases(ReportPath(test))
        if cases is None:
            if outcome == "skipped":
                skipped += 1
            else:
                passed, failed = (passed + 1, failed) if entry_passed else (passed, failed + 1)
            continue
        passed += cases[0]
        failed += cases[1] + (1 if not entry_passed and cases[1] == 0 else 0)
        skipped += cases[2]
    print(passed, failed, skipped)
    for name in failed_fixtures:
        print(f"fixture {name} failed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
