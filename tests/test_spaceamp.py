"""spaceamp: the line, its echo and its replacement, and its streams."""

import subprocess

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
    Case("closed input: an empty line, and the error told", None, dialogue(b"", b""), status=1,
         stderr=b"spaceamp: read error: Bad file descriptor\n", platform="posix"),
    Case("a carriage return is a byte like any other", b"a b\r\n", dialogue(b"a b\r", b"a&b\r"),
         platform="posix"),
    Case("CR LF ends the line", b"a b\r\nc\r\n", dialogue(b"a b", b"a&b"), platform="windows"),
    Case("Ctrl-Z ends the input", b"a b\x1ac d\n", dialogue(b"a b", b"a&b"), platform="windows"),
    Case("Ctrl-Z is left for the next reader", b"b\x1arest", dialogue(b"b", b"b"), rest=b"\x1arest",
         platform="windows"),
    Case("arguments are ignored", b"a b\n", dialogue(b"a b", b"a&b"), args=("x y", "%s")),
    Case("input through a pipe", b"a b\nc d\n", dialogue(b"a b", b"a&b"), stdin="pipe"),
    Case("a 64 KiB stack", b"a b\n", dialogue(b"a b", b"a&b"), stack=harness.SMALL_STACK, platform="posix"),
    # As in `{ spaceamp; cat; } < lines`: the next reader gets the second line.
    Case("the offset left in a shared file", b"first line\nsecond line\n",
         dialogue(b"first line", b"first&line"), rest=b"second line\n"),
    # As in `{ head -c 5000 >/dev/null; spaceamp; cat; } < lines`, inside a page.
    Case("a line in the middle of a file", b"x" * 5000 + b"a b  c\nrest\n",
         dialogue(b"a b  c", b"a&b&&c"), start=5000, rest=b"rest\n"),
    Case("the last line of a file, with no newline", b"x\na b", dialogue(b"a b", b"a&b"),
         start=2, rest=b""),
    Case("a line of 188 bytes", long_line(188) + b"\n",
         dialogue(long_line(188), long_line(188).replace(b" ", b"&"))),
    Case("a line of 100,000 bytes", long_line(100_000) + b"\nnext\n",
         dialogue(long_line(100_000), long_line(100_000).replace(b" ", b"&"))),
    Case("a line of 65,536 bytes, as long as a read", long_line(65_536) + b"\n",
         dialogue(long_line(65_536), long_line(65_536).replace(b" ", b"&"))),
]

BLOCK = harness.input_block()  # how much one read asks for
# Lines that cross the end of the first read block: a zero byte behind it,
# and a CR LF cut in two by it.
ZERO_BEHIND = long_line(BLOCK + 300) + b"\0tail\n"
CR_LF_CUT = long_line(BLOCK - 1) + b"\r\nnext\n"
LINES += [
    Case("a zero byte behind the first read block", ZERO_BEHIND + b"next\n",
         dialogue(long_line(BLOCK + 300), long_line(BLOCK + 300).replace(b" ", b"&"))),
    Case("a zero byte behind the first read block, through a pipe", ZERO_BEHIND,
         dialogue(long_line(BLOCK + 300), long_line(BLOCK + 300).replace(b" ", b"&")), stdin="pipe"),
    Case("CR LF cut in two by a read", CR_LF_CUT,
         dialogue(long_line(BLOCK - 1), long_line(BLOCK - 1).replace(b" ", b"&")), platform="windows"),
    Case("CR then a newline cut in two by a read", CR_LF_CUT,
         dialogue(long_line(BLOCK - 1) + b"\r", long_line(BLOCK - 1).replace(b" ", b"&") + b"\r"),
         platform="posix", rest=b"next\n"),
]

STREAMS = harness.write_error_cases("spaceamp", b"a b\n") + [
    Case("a directory as input", b"", dialogue(b"", b""), status=1,
         stderr=b"spaceamp: read error: Is a directory\n", stdin="directory", platform="posix"),
    # Bytes after a zero byte are read and dropped, never kept: far more of
    # them than the memory limit allows.
    Case("a zero byte, then more than memory holds", b"a b\0" + b"x" * (64 << 20) + b"\nnext\n",
         dialogue(b"a b", b"a&b"), stdin="pipe", memory=32 << 20, platform="posix", slower=harness.LARGE),
]


def pipe_dialogue(runner):
    runner.converse("spaceamp", [(PROMPT, b"x y z\n"), (dialogue(b"x y z", b"x&y&z")[len(PROMPT):], None)])


def non_blocking_pipe_dialogue(runner):
    # The line comes only once the prompt has: see findkey's.
    runner.converse("spaceamp", [(PROMPT, b"x y z\n"), (dialogue(b"x y z", b"x&y&z")[len(PROMPT):], None)],
                    non_blocking=True)


def prompt_before_a_slow_line(runner):
    # The line comes in pieces; nothing but the prompt shows before it ends.
    runner.converse("spaceamp", [(PROMPT, b"a "), (b"", b"b"), (b"", b" c\n"),
                                 (dialogue(b"a b c", b"a&b&c")[len(PROMPT):], None)])


def line_of_megabytes(runner):
    line = long_line(6 << 20)
    for stdin in ("file", "pipe"):
        runner.check_case("spaceamp", Case("", line + b"\nnext\n", dialogue(line, line.replace(b" ", b"&")),
                                           stdin=stdin, slower=harness.LARGE))


def line_of_tens_of_megabytes(runner):
    # Its storage grows many times over: a WASI runtime's memory grows with
    # it (Node.js 20 crashed there).
    line = long_line(24 << 20)
    runner.check_case("spaceamp", Case("", line + b"\n", dialogue(line, line.replace(b" ", b"&")),
                                       slower=harness.LARGE))


TOO_LONG = b"spaceamp: line too long: Cannot allocate memory\n"


def line_larger_than_memory(runner):
    runner.check_case("spaceamp", Case("", b"x" * (48 << 20), PROMPT, status=1, stderr=TOO_LONG,
                                       memory=32 << 20, stdin="pipe", slower=harness.LARGE))


def line_beyond_the_address_space(runner):
    # As on a small 32-bit system: the line's storage cannot grow past the
    # address space, and nothing wraps around.
    if runner.address_space is None:
        raise harness.Skip("only where the emulator gives programs a small address space")
    runner.check_case("spaceamp", Case("", b"x" * (runner.address_space + (44 << 20)), PROMPT, status=1,
                                       stderr=TOO_LONG, stdin="pipe", slower=harness.LARGE))


def smallest_address_space(runner, program):
    """The smallest address-space limit, to a page, under which `program`
    runs whole with no input."""
    works, fails = 64 << 20, 0
    while works - fails > 4096:
        middle = (works + fails) // 2 // 4096 * 4096
        out, status, err, _ = runner.run(program, Case("", b"", None, memory=middle))
        if status == 0 and not err:
            works = middle
        else:
            fails = middle
    return works


MARGIN = 256 << 10  # above what a program that reads nothing needs to start


def short_line_in_little_memory(runner):
    # A short line costs a page or two: spaceamp runs in little more address
    # space than charsum, which reads nothing, needs to start.
    limit = smallest_address_space(runner, "charsum") + MARGIN
    for stdin in ("file", "pipe"):
        runner.check_case("spaceamp", Case("", b"x y\n", dialogue(b"x y", b"x&y"), memory=limit, stdin=stdin))


def file_that_changes_on_each_read(runner):
    # /proc/self/io is made anew at each read, and what it says changes as
    # the reader reads: both messages must still show the same text.
    status, out, err = runner.run_command(["sh", "-c", 'exec "$@" < /proc/self/io', "sh", *runner.command("spaceamp")],
                                          stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    lines = out.split(b"\n")
    echo = lines[1].removeprefix(b"original string is ")
    final = lines[2].removeprefix(b"new string is ")
    if not echo.startswith(b"rchar: ") or final != echo.replace(b" ", b"&") or status != 0:
        raise Failure(f"two texts: {out!r}, status {status}, {err!r}")


def non_blocking_input_fed_slowly(runner):
    got = runner.feed_slowly("spaceamp", [b"a ", b"b", b" c\n"])
    runner.expect(got, dialogue(b"a b c", b"a&b&c"))


def non_blocking_output_read_slowly(runner):
    line = long_line(1 << 20)
    got = runner.drain_slowly("spaceamp", line + b"\n", slower=harness.LARGE)
    runner.expect(got, dialogue(line, line.replace(b" ", b"&")))


CHECKS = [
    Check("a file that changes on each read", file_that_changes_on_each_read, platform="posix"),
    Check("a non-blocking input fed slowly", non_blocking_input_fed_slowly, platform="posix"),
    Check("a non-blocking output read slowly", non_blocking_output_read_slowly, platform="posix"),
    Check("the prompt arrives before the wait, through pipes", pipe_dialogue, host="posix"),
    Check("a dialogue through a non-blocking pipe", non_blocking_pipe_dialogue, platform="posix", host="posix"),
    Check("a line that arrives in pieces", prompt_before_a_slow_line, host="posix"),
    Check("a line of 6 MiB", line_of_megabytes),
    Check("a line of 24 MiB", line_of_tens_of_megabytes),
    Check("a line larger than memory allows", line_larger_than_memory, platform="posix", memory=32 << 20),
    Check("a line beyond a 32-bit address space", line_beyond_the_address_space),
    Check("a short line in little more memory than a start needs", short_line_in_little_memory,
          platform="posix", memory=MARGIN),
]

GROUPS = {
    "spaceamp.lines": Group("spaceamp", LINES),
    "spaceamp.streams": Group("spaceamp", STREAMS, CHECKS),
}

if __name__ == "__main__":
    harness.main(GROUPS)
