"""Instruction budgets: the bulk workloads that the fast paths exist for,
each counted exactly by valgrind's callgrind and held against a budget.

A fault on a fast path that leaves the output right only slows a program:
the integer reader that falls back to reading byte by byte, the copies of a
prompt made again at every write. No other test sees it; a count does, as
callgrind's count does not depend on the machine's load.

BUDGETS has a row a workload: the count measured when it was last set, and
the margin above it. A budget is the count times its margin, which noise
cannot reach and a fallback to a slow path does (the numbers are in the
margins' comments). When a change makes a program faster, or slower on
purpose, run

    ctest --test-dir build/default -R budgets --output-on-failure

read the count that each row prints, and put it in the row. The budgets
hold for the build as shipped (Release, the compiler's flags our own) on
x86-64, where they were measured; elsewhere they are skipped.
"""

import platform
import random
import re
import shutil
import subprocess
import tempfile
from dataclasses import dataclass

import harness
from harness import Check, Failure, Group

# findkey's counts are those of its AVX2 kernel, which it picks under
# callgrind (valgrind's processor has AVX2, not AVX-512); they move by well
# under 1 % between CPUs that have it, as its own code does the work. With
# the kernel of SSE2 and POPCNT it counts 1.61 to 1.65 times as many, with
# that of SSE2 alone 1.77 to 1.81 times; every value read byte by byte, far
# more.
FINDKEY_MARGIN = 1.25
# The instructions that findkey's budgets were counted with.
FINDKEY_NEEDS = ("avx2", "bmi2", "popcnt")
# spaceamp's work is mostly the C library's memchr and memcpy, whose
# variants the library picks by the CPU: without AVX2 it counts 1.36 times
# as many. Its replacing loop built without vectorising counts 7.8 times.
SPACEAMP_MARGIN = 1.6


def values(count, limit):
    """`count` values within +-limit, the key last, one a line."""
    rng = random.Random(45)
    numbers = [rng.randrange(-limit, limit) for _ in range(count - 1)]
    return b"%d\n" % count + b"".join(b"%d\n" % (n if n != 45 else 46) for n in numbers) + b"45\n"


def line(size):
    """A line of letters, every fourth byte a space."""
    rng = random.Random(45)
    chunk = bytearray(rng.choice(b"abcdefghijklmnopqrstuvwxyz") for _ in range(1 << 16))
    chunk[::4] = b" " * len(chunk[::4])
    return (bytes(chunk) * (size // len(chunk) + 1))[:size] + b"\n"


@dataclass
class Budget:
    program: str
    workload: str
    input: object  # a function that makes the input
    counted: int  # instructions, when the row was last set
    margin: float

    @property
    def most(self):
        return int(self.counted * self.margin)


# Counted on 2026-12-14: g++ 12.2, glibc 2.36, x86-64 with AVX2.
BUDGETS = [
    Budget("findkey", "200,000 short values from a file", lambda: values(200_000, 1000), 2_056_782,
           FINDKEY_MARGIN),
    Budget("findkey", "200,000 long values from a file", lambda: values(200_000, 1_000_000), 3_251_562,
           FINDKEY_MARGIN),
    Budget("spaceamp", "a 4 MiB line from a file", lambda: line(4 << 20), 3_874_297, SPACEAMP_MARGIN),
]


def cpu_flags():
    """The flags of this processor, as Linux lists them."""
    try:
        with open("/proc/cpuinfo") as f:
            return next((line.split(":", 1)[1].split() for line in f if line.startswith("flags")), [])
    except OSError:
        return []


def instructions(runner, program, given):
    with tempfile.TemporaryFile() as stdin:
        stdin.write(given)
        stdin.seek(0)
        # Under callgrind a run takes about 50 times as long: half a second.
        status, _, err = runner.run_command(["valgrind", "--tool=callgrind", "--callgrind-out-file=/dev/null",
                                             *runner.command(program)], slower=harness.LARGE, stdin=stdin,
                                            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    found = re.search(rb"Collected : (\d+)", err)
    if status != 0 or found is None:
        raise Failure(f"callgrind: status {status}: {err[-300:]!r}")
    return int(found.group(1))


def within_budget(budget):
    def check(runner):
        if not runner.as_shipped or runner.launcher or runner.sanitized:
            raise harness.Skip("the budgets hold for the build as shipped, run natively")
        if platform.machine() not in ("x86_64", "AMD64"):
            raise harness.Skip(f"the budgets were measured on x86-64, not {platform.machine()}")
        if shutil.which("valgrind") is None:
            raise harness.Skip("valgrind is not installed")
        if budget.program == "findkey" and not set(FINDKEY_NEEDS) <= set(cpu_flags()):
            raise harness.Skip(f"counted with {', '.join(FINDKEY_NEEDS)}, which this processor lacks")
        count = instructions(runner, budget.program, budget.input())
        print(f"     {budget.program}, {budget.workload}: {count:,} instructions; "
              f"budget {budget.most:,} ({budget.counted:,} x {budget.margin})")
        if count > budget.most:
            raise Failure(f"{count:,} instructions, over the budget of {budget.most:,}: "
                          f"{count / budget.counted:.2f} times the count of {budget.counted:,}")
    return check


GROUPS = {
    "budgets": Group("", checks=[Check(f"{b.program}, {b.workload}", within_budget(b), platform="posix")
                                for b in BUDGETS]),
}

if __name__ == "__main__":
    harness.main(GROUPS)
