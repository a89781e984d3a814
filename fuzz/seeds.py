"""Writes the inputs of the test tables as a fuzzing seed corpus:
seeds.py PROGRAM FOLDER."""

import hashlib
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "tests"))

import test_findkey  # noqa: E402
import test_spaceamp  # noqa: E402

program, folder = sys.argv[1:]
module = {"findkey": test_findkey, "spaceamp": test_spaceamp}[program]
os.makedirs(folder, exist_ok=True)
for group in module.GROUPS.values():
    for case in group.cases:
        if case.input is not None and len(case.input) <= 4096:
            name = hashlib.sha1(case.input).hexdigest()
            with open(os.path.join(folder, name), "wb") as seed:
                seed.write(case.input)
