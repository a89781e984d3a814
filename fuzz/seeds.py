"""Writes the inputs of the test tables as a fuzzing seed corpus:
seeds.py PROGRAM FOLDER.

Each input is written several times over, behind the bytes that tell the fuzz
driver how to deliver it (see driver.hpp): from a file; through a pipe; through
a pipe one byte a read; and in pieces of 3 bytes, with an interrupted write
and short writes."""

import hashlib
import importlib
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "tests"))

DELIVERIES = [b"\x00", b"\x01", b"\x03\x01", b"\x23\x03\x00\x02"]

program, folder = sys.argv[1:]
module = importlib.import_module(f"test_{program}")  # the program's own tables, tests/test_PROGRAM.py
os.makedirs(folder, exist_ok=True)
for group in module.GROUPS.values():
    for case in group.cases:
        if case.input is None or len(case.input) > 4000:
            continue
        for delivery in DELIVERIES:
            seed = delivery + case.input
            with open(os.path.join(folder, hashlib.sha1(seed).hexdigest()), "wb") as f:
                f.write(seed)
