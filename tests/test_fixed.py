"""The programs that read no input (programs.json): fixed printouts."""

import harness
from harness import Case, Group

# What each prints.
PRINTOUTS = {
    "evenloop": b"\n2\n4\n6\n8\n\n2\nget lost",
    "charsum": b" sum= 99",
}


def rows(program, output):
    """The same printout whatever the input, the arguments or the terminal;
    and a write error reported, never taken for success."""
    return [
        Case("empty input", b"", output),
        Case("closed input", None, output),
        Case("input that is never read", b"5\n45\nx y\n", output, rest=b"5\n45\nx y\n"),
        Case("a terminal that never sends anything", b"", output, stdin="tty", platform="posix"),
        Case("a directory as input, never read", b"", output, stdin="directory", platform="posix"),
        Case("arguments are ignored", b"", output, args=("1", "%d", "--help")),
        Case("a 64 KiB stack", b"", output, stack=harness.SMALL_STACK, platform="posix"),
    ] + harness.write_error_cases(program, b"")


# A group for each of them; one with no printout here fails at once.
GROUPS = {program: Group(program, rows(program, PRINTOUTS[program]))
          for program in harness.programs(reads_input=False)}

if __name__ == "__main__":
    harness.main(GROUPS)
