"""findkey: the dialogue, how integers are read, and its streams."""

import os
import shutil
import subprocess
import tempfile

import harness
from harness import Case, Check, Failure, Group

ASK = b"enter the size "
PROMPT = b"enter the element in array\n"
NOT_FOUND = b"element not found"


def prompts(n):
    """The count prompt and n element prompts."""
    return ASK + PROMPT * n


def found(position):
    return b"element 45 found at %d position" % position


DIALOGUE = [
    Case("count 0 asks for nothing", b"0\n", ASK + NOT_FOUND),
    Case("a negative count is count 0", b"-3\n45\n", ASK + NOT_FOUND),
    Case("count 1, the key", b"1\n45\n", prompts(1) + found(1)),
    Case("the key second of three", b"3\n7\n45\n9\n", prompts(3) + found(2)),
    Case("the first match wins", b"3\n45\n1\n45\n", prompts(3) + found(1)),
    Case("the key last", b"4\n1\n2\n3\n45\n", prompts(4) + found(4)),
    Case("no key among near values", b"3\n-45\n450\n4\n", prompts(3) + NOT_FOUND),
    Case("+45 and 045 are the key", b"2\n+45\n045\n", prompts(2) + found(1)),
    Case("045 is the key", b"2\n1\n0045\n", prompts(2) + found(2)),
    Case("all on one line, no newline at the end", b"3 7 45 9", prompts(3) + found(2)),
    Case("blanks, tabs and line ends mixed", b" \t3\r\n\n7\v\f45\t 9 \n", prompts(3) + found(2)),
    Case("values after the count are not read", b"2\n1\n2\n45\n", prompts(2) + NOT_FOUND),
    Case("more than 50 values", b"60\n" + b"1\n" * 59 + b"45\n", prompts(60) + found(60)),
    Case("arguments are ignored", b"1 45", prompts(1) + found(1), args=("7", "--help", "%s%n")),
    Case("CR LF line ends", b"3\r\n7\r\n45\r\n9\r\n", prompts(3) + found(2)),
    Case("Ctrl-Z ends the input", b"2\n1\x1a45\n", prompts(2) + NOT_FOUND, platform="windows"),
    Case("Ctrl-Z is left for the next reader", b"1 45\x1a9", prompts(1) + found(1), rest=b"\x1a9",
         platform="windows"),
    Case("input through a pipe", b"3 7 45 9", prompts(3) + found(2), stdin="pipe"),
    Case("a 64 KiB stack", b"3 7 45 9", prompts(3) + found(2), stack=harness.SMALL_STACK, platform="posix"),
    # As in `{ findkey; cat; } < answers`: the next reader starts right after
    # the last character that findkey used.
    Case("the offset left in a shared file", b"2\n7 45 rest\nof the file\n", prompts(2) + found(2),
         rest=b" rest\nof the file\n"),
    Case("reading from the middle of a file", b"9 9\n1 45 x", prompts(1) + found(1), start=4, rest=b" x"),
]

BLOCK = harness.input_block()  # how much one read asks for


def at_block_end(head, tail):
    """Input whose `tail` starts one byte before the first read block ends,
    with blanks between: a number in it is cut in two by the read."""
    return head + b" " * (BLOCK - 1 - len(head)) + tail


# How a value is read: a sign, digits and the end of the range; and what a
# read that fails leaves behind.
READING = [
    Case("a count that cannot be read stays 5", b"x\n45\n", prompts(5) + NOT_FOUND),
    Case("empty input: count 5, every read fails", b"", prompts(5) + NOT_FOUND),
    Case("closed input: count 5, every read fails, and the error is told", None, prompts(5) + NOT_FOUND,
         status=1, stderr=b"findkey: read error: Bad file descriptor\n", platform="posix"),
    Case("input ends after the count", b"3\n", prompts(3) + NOT_FOUND),
    Case("input ends early, after the key", b"3\n45\n", prompts(3) + found(1)),
    Case("input ends inside the last number", b"2\n1\n4", prompts(2) + NOT_FOUND),
    Case("a failed read stops all later reads", b"3\n1\nx\n45\n", prompts(3) + NOT_FOUND),
    Case("a failed read never matches", b"2\nx", prompts(2) + NOT_FOUND),
    Case("a lone sign fails and is used up", b"2\n-\n45\n", prompts(2) + found(2)),
    Case("a sign then a letter stops all later reads", b"3\n-x\n45\n", prompts(3) + NOT_FOUND),
    Case("a sign before a sign fails", b"2\n+-45\n", prompts(2) + NOT_FOUND),
    Case("a letter right after a number ends it", b"2\n45x\n", prompts(2) + found(1)),
    Case("a dot ends a number", b"2\n45.0\n", prompts(2) + found(1)),
    Case("the top of the range", b"2\n2147483647\n45\n", prompts(2) + found(2)),
    Case("the bottom of the range", b"1\n-2147483648\n", prompts(1) + NOT_FOUND),
    Case("too large clamps, never wraps to 45", b"2\n4294967341\n18446744073709551661\n",
         prompts(2) + NOT_FOUND),
    Case("too small clamps, never wraps", b"1\n-4294967251\n", prompts(1) + NOT_FOUND),
    Case("many digits clamp", b"1\n" + b"9" * 5000 + b"\n", prompts(1) + NOT_FOUND),
    Case("a count far below the range is none", b"-99999999999\n45\n", ASK + NOT_FOUND),
    Case("leading zeros in the count", b"0003 7 45 9", prompts(3) + found(2)),
    # Where one read block ends and the next begins.
    Case("the key cut in two by a read", at_block_end(b"2\n", b"45 7\n"), prompts(2) + found(1)),
    Case("the key cut in two by a read, through a pipe", at_block_end(b"2\n", b"45 7\n"),
         prompts(2) + found(1), stdin="pipe"),
    Case("a sign at the end of a block", at_block_end(b"2\n", b"-45\n45\n"), prompts(2) + found(2)),
    Case("a long number cut by a read", at_block_end(b"1\n", b"0000000000045\n"), prompts(1) + found(1)),
]



def amid(count, values):
    """Input whose values lie well inside the first read block, with bytes
    enough after them: the reader takes them 64 bytes at a time."""
    return b"%d" % count + b" " * 15 + values + b" " * 80


# Numbers of every length side by side, so that they cross the ends of the
# 64-byte stretches that the reader looks at in one go.
MIXED = b" ".join(b"%d" % (-(10**(i % 10)) if i % 3 else 10**(i % 10)) for i in range(90))

# The same rules when the values lie amid more input.
AMID = [
    Case("signs amid input", amid(3, b"-45 +45 45"), prompts(3) + found(2)),
    Case("a minus right after a number begins the next", amid(3, b"7-45 45"), prompts(3) + found(3)),
    Case("a plus right after a number begins the next", amid(2, b"7+45"), prompts(2) + found(2)),
    Case("a lone sign amid input fails and is used up", amid(2, b"- 45"), prompts(2) + found(2)),
    Case("a sign before a sign amid input fails", amid(2, b"+-45 45"), prompts(2) + NOT_FOUND),
    Case("nine digits and more amid input", amid(3, b"100000045 -0000000045 0000000045"),
         prompts(3) + found(3)),
    Case("a number too large amid input clamps", amid(2, b"4294967341 45"), prompts(2) + found(2)),
    Case("blanks, tabs and line ends amid input", amid(3, b"7\t\v\f\r\n-45\r\n \t45"),
         prompts(3) + found(3)),
    Case("a letter amid input stops all later reads", amid(4, b"1 2 x 45"), prompts(4) + NOT_FOUND),
    Case("a zero byte amid input stops all later reads", amid(2, b"1\x0045"), prompts(2) + NOT_FOUND),
    Case("numbers of every length side by side", amid(91, MIXED + b" 45"), prompts(91) + found(91)),
    Case("numbers of every length, then the key", amid(92, MIXED + b" -45 45"), prompts(92) + found(92),
         stdin="pipe"),
]

WRITE_ERROR = b"findkey: write error: "

STREAMS = harness.write_error_cases("findkey", b"3 7 45 9") + [
    # Output as at the end of input, and the error told.
    Case("a directory as input", b"", prompts(5) + NOT_FOUND, status=1,
         stderr=b"findkey: read error: Is a directory\n", stdin="directory", platform="posix"),
    Case("a huge count into a full output ends at once", b"2000000000", None, status=1,
         stderr=WRITE_ERROR + b"No space left on device\n", stdout="full", platform="posix"),
    Case("a huge count, a failed read, a full output: ends at once", b"2000000000 x 45", None,
         status=1, stderr=WRITE_ERROR + b"No space left on device\n", stdout="full", platform="posix"),
]


# Each reply is sent only once its prompt has come.
PIPE_DIALOGUE = [(ASK, b"3\n"), (PROMPT, b"7\n"), (PROMPT, b"45\n"), (PROMPT, b"9\n"), (found(2), None)]


def pipe_dialogue(runner):
    runner.converse("findkey", PIPE_DIALOGUE)


def non_blocking_pipe_dialogue(runner):
    # A program that waited for the wrong thing when its input refused a
    # read for now would never show the next prompt.
    runner.converse("findkey", PIPE_DIALOGUE, non_blocking=True)


def pipe_dialogue_to_end_of_input(runner):
    runner.converse("findkey", [(ASK, b"2 1\n"), (PROMPT * 2, None), (NOT_FOUND, None)])


def key_after_millions(runner):
    count = 3_000_000
    answers = b"%d\n" % count + b"1\n" * (count - 1) + b"45\n"
    runner.check_case("findkey", Case("", answers, prompts(count) + found(count), slower=harness.LARGE))


def millions_at_end_of_input(runner):
    count = 3_000_000
    runner.check_case("findkey", Case("", b"%d" % count, prompts(count) + NOT_FOUND, slower=harness.LARGE))


def reader_that_stops_early(runner):
    # As in `findkey | head -c 10` with millions of prompts to write.
    process = subprocess.Popen(runner.command("findkey"), stdin=subprocess.PIPE,
                               stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    process.stdin.write(b"2000000000\n")
    process.stdin.close()
    try:
        head = runner.read_exactly(process.stdout.fileno(), 10)
    except Failure:
        process.kill()
        process.wait()
        raise
    process.stdout.close()
    try:
        process.wait(runner.timeout)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()
        raise Failure("still writing after its reader left") from None
    if not head.startswith(b"enter"):
        raise Failure(f"began with {head!r}")


def few_writes_for_answers_at_hand(runner):
    # 10,000 prompts for answers that are all in a file: written in a few
    # large blocks, not one system call each.
    if runner.launcher or shutil.which("strace") is None:
        raise harness.Skip("needs strace on the host platform")
    count = 10_000
    with tempfile.NamedTemporaryFile() as answers, tempfile.NamedTemporaryFile() as trace:
        answers.write(b"%d\n" % count + b"1\n" * count)
        answers.flush()
        answers.seek(0)
        # LeakSanitizer cannot run under a tracer; the leak check is not the point here.
        status, _, _ = runner.run_command(
            ["strace", "-e", "trace=write", "-o", trace.name, *runner.command("findkey")],
            stdin=answers, stdout=subprocess.DEVNULL, env=dict(os.environ, ASAN_OPTIONS="detect_leaks=0"))
        if status != 0:
            raise Failure(f"exit status {status}")
        writes = [line for line in trace.read().splitlines() if line.startswith(b"write(1,")]
    if len(writes) > 10:
        raise Failure(f"{len(writes)} writes to standard output for {count} prompts")


def non_blocking_input_fed_slowly(runner):
    got = runner.feed_slowly("findkey", [b"3\n", b"7\n", b"4", b"5\n", b"9\n"])
    runner.expect(got, prompts(3) + found(2))


def non_blocking_output_read_slowly(runner):
    # 200,000 prompts, 5 MB: far more than the pipe holds.
    got = runner.drain_slowly("findkey", b"200000\n", slower=harness.LARGE)
    runner.expect(got, prompts(200_000) + NOT_FOUND)


CHECKS = [
    Check("a non-blocking input fed slowly", non_blocking_input_fed_slowly, platform="posix"),
    Check("a non-blocking output read slowly", non_blocking_output_read_slowly, platform="posix"),
    Check("prompts arrive before each wait, through pipes", pipe_dialogue, host="posix"),
    Check("a dialogue through a non-blocking pipe", non_blocking_pipe_dialogue, platform="posix", host="posix"),
    Check("the end of input in a pipe dialogue", pipe_dialogue_to_end_of_input, host="posix"),
    Check("the key as the 3,000,000th value", key_after_millions),
    Check("3,000,000 prompts after the end of input", millions_at_end_of_input),
    Check("a reader that stops early", reader_that_stops_early, host="posix"),
    Check("prompts for answers at hand go out in a few writes", few_writes_for_answers_at_hand),
]

GROUPS = {
    "findkey.dialogue": Group("findkey", DIALOGUE),
    "findkey.reading": Group("findkey", READING),
    "findkey.amid": Group("findkey", AMID),
    "findkey.streams": Group("findkey", STREAMS, CHECKS),
}

if __name__ == "__main__":
    harness.main(GROUPS)
