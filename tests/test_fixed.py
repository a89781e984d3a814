"""evenloop and charsum: fixed printouts that read no input."""

import harness
from harness import Case, Group

EVENLOOP = b"\n2\n4\n6\n8\n\n2\nget lost"
CHARSUM = b" sum= 99"


def rows(program, output):
    """The same printout whatever the input, the arguments or the terminal;
    and a write error reported, never taken for success."""
    error = program.encode() + b": write error: "
    return [
        Case("empty input", b"", output),
        Case("closed input", None, output),
        Case("input that is never read", b"5\n45\nx y\n", output),
        Case("a terminal that never sends anything", b"", output, stdin="tty", platform="posix"),
        Case("arguments are ignored", b"", output, args=("1", "%d", "--help")),
        Case("standard output full", b"", None, status=1,
             stderr=error + b"No space left on device\n", stdout="full", platform="posix"),
        Case("standard output closed", b"", None, status=1,
             stderr=error + b"Bad file descriptor\n", stdout="closed", platform="posix"),
    ]


GROUPS = {
    "evenloop": Group("evenloop", rows("evenloop", EVENLOOP)),
    "charsum": Group("charsum", rows("charsum", CHARSUM)),
}

if __name__ == "__main__":
    harness.main(GROUPS)
