"""spaceamp: the line, its echo and its replacement, and its streams."""

import subprocess
import tempfile

import harness
from harness import Case, Check, Failure, Group

PROMPT = b"enter the string\n"


def dialogue(echo, replaced):
    return PROMPT + b"original string is " + echo + b"\nnew string is " + replaced + b"\n"


def long_line(size):
    """A line of letters with about every fourth byte a space."""
    return (b"ab c" * (size // 4 + 1))[:size]


LINES = [
    Case("spaces between words", b"x y z\n", dialogue(b"x y z", b"x&y&z")),
    Case("an empty line", b"\n", dialogue(b"", b"")),
    Case("no spaces", b"abc\n", dialogue(b"abc", b"abc")),
    Case("only spaces", b"    \n", dialogue(b"    ", b"&&&&")),
    Case("leading, trailing and repeated spaces", b"  a  b   \n", dialogue(b"  a  b   ", b"&&a&&b&&&")),
    Case("other bytes pass unchanged",
         b"\ta&b %d %s %n \\n \x80\xff\x01\x7f\n",
         dialogue(b"\ta&b %d %s %n \\n \x80\xff\x01\x7f", b"\ta&b&%d&%s&%n&\\n&\x80\xff\x01\x7f")),
    Case("a zero byte ends the text", b"a b\0c d\n", dialogue(b"a b", b"a&b")),
    Case("a zero byte first", b"\0a b\n", dialogue(b"", b"")),
    Case("no newline at the end", b"a b", dialogue(b"a b", b"a&b")),
    Case("only the first line is read", b"a b\nc d\n", dialogue(b"a b", b"a&b")),
    Case("empty input", b"", dialogue(b"", b"")),
    Case("closed input", None, dialogue(b"", b"")),
    Case("a carriage return is a byte like any other", b"a b\r\n", dialogue(b"a b\r", b"a&b\r"),
         platform="posix"),
    Case("CR LF ends the line", b"a b\r\nc\r\n", dialogue(b"a b", b"a&b"), platform="windows"),
    Case("Ctrl-Z ends the input", b"a b\x1ac d\n", dialogue(b"a b", b"a&b"), platform="windows"),
    Case("arguments are ignored", b"a b\n", dialogue(b"a b", b"a&b"), args=("x y", "%s")),
    Case("input through a pipe", b"a b\nc d\n", dialogue(b"a b", b"a&b"), stdin="pipe"),
    Case("a line of 188 bytes", long_line(188) + b"\n",
         dialogue(long_line(188), long_line(188).replace(b" ", b"&"))),
    Case("a line of 100,000 bytes", long_line(100_000) + b"\nnext\n",
         dialogue(long_line(100_000), long_line(100_000).replace(b" ", b"&"))),
    Case("a line of 65,536 bytes, as long as a read", long_line(65_536) + b"\n",
         dialogue(long_line(65_536), long_line(65_536).replace(b" ", b"&"))),
]

WRITE_ERROR = b"spaceamp: write error: "

STREAMS = [
    Case("standard output full", b"a b\n", None, status=1,
         stderr=WRITE_ERROR + b"No space left on device\n", stdout="full", platform="posix"),
    Case("standard output closed", b"a b\n", None, status=1,
         stderr=WRITE_ERROR + b"Bad file descriptor\n", stdout="closed", platform="posix"),
]


def pipe_dialogue(runner):
    runner.converse("spaceamp", [(PROMPT, b"x y z\n"), (dialogue(b"x y z", b"x&y&z")[len(PROMPT):], None)])


def prompt_before_a_slow_line(runner):
    # The line comes in pieces; nothing but the prompt shows before it ends.
    runner.converse("spaceamp", [(PROMPT, b"a "), (b"", b"b"), (b"", b" c\n"),
                                 (dialogue(b"a b c", b"a&b&c")[len(PROMPT):], None)])


def offset_left_in_shared_file(runner):
    # As in `{ spaceamp; cat; } < lines`: the next reader gets the second line.
    with tempfile.TemporaryFile() as lines:
        lines.write(b"first line\nsecond line\n")
        lines.seek(0)
        result = subprocess.run(runner.command("spaceamp"), stdin=lines, stdout=subprocess.PIPE,
                                timeout=runner.timeout)
        if result.stdout != runner.text(dialogue(b"first line", b"first&line")):
            raise Failure(f"output {result.stdout!r}")
        rest = lines.read()
        if rest != b"second line\n":
            raise Failure(f"the next reader got {rest!r}")


def line_in_the_middle_of_a_file(runner):
    # As in `{ head -c 5000 >/dev/null; spaceamp; cat; } < lines`, with the
    # line starting inside a page of the file.
    with tempfile.TemporaryFile() as lines:
        lines.write(b"x" * 5000 + b"a b  c\nrest\n")
        lines.seek(5000)
        result = subprocess.run(runner.command("spaceamp"), stdin=lines, stdout=subprocess.PIPE,
                                timeout=runner.timeout)
        if result.stdout != runner.text(dialogue(b"a b  c", b"a&b&&c")):
            raise Failure(f"output {result.stdout!r}")
        rest = lines.read()
        if rest != b"rest\n":
            raise Failure(f"the next reader got {rest!r}")


def line_of_megabytes(runner):
    line = long_line(6 << 20)
    for stdin in ("file", "pipe"):
        runner.check_case("spaceamp", Case("", line + b"\nnext\n", dialogue(line, line.replace(b" ", b"&")),
                                           stdin=stdin))


def line_larger_than_memory(runner):
    runner.check_case("spaceamp", Case(
        "", b"x" * (48 << 20), PROMPT, status=1,
        stderr=b"spaceamp: line too long: Cannot allocate memory\n", memory=32 << 20, stdin="pipe"))


CHECKS = [
    Check("the prompt arrives before the wait, through pipes", pipe_dialogue),
    Check("a line that arrives in pieces", prompt_before_a_slow_line),
    Check("the offset left in a shared input file", offset_left_in_shared_file),
    Check("a line in the middle of a file", line_in_the_middle_of_a_file),
    Check("a line of 6 MiB", line_of_megabytes),
    Check("a line larger than memory allows", line_larger_than_memory, platform="posix", memory=32 << 20),
]

GROUPS = {
    "spaceamp.lines": Group("spaceamp", LINES),
    "spaceamp.streams": Group("spaceamp", STREAMS, CHECKS),
}

if __name__ == "__main__":
    harness.main(GROUPS)
