#!/usr/bin/env python3
"""Fails, naming them, when any CTest test of a build folder has no TIMEOUT of its own.

Usage: check_timeouts.py BUILD_DIR

A test without a time limit can hang a whole test run; ctest's --timeout floor catches it, but
every test should say how long it may take.
"""
import json
import subprocess
import sys


def tests_without_timeout(build_dir):
    listing = subprocess.run(["ctest", "--show-only=json-v1"], cwd=build_dir, check=True,
                             capture_output=True, text=True, timeout=120).stdout
    missing = []
    for test in json.loads(listing).get("tests", []):
        names = {p.get("name") for p in test.get("properties", [])}
        if "TIMEOUT" not in names:
            missing.append(test["name"])
    return missing


def main():
    if len(sys.argv) != 2:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    missing = tests_without_timeout(sys.argv[1])
    if missing:
        print("tests without a TIMEOUT: " + ", ".join(missing), file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
