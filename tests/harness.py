"""Black-box test runner: starts the built programs and compares what a user
sees, standard output byte for byte, standard error and the exit status.

A test file holds tables of Case rows and a few check functions for what a
row cannot say (a dialogue through pipes, a shared file offset). It ends with
`harness.main(GROUPS)`, where GROUPS maps a group name to its rows and checks.

The same tables run against a Windows build, under an emulator or natively,
and against Linux builds for other processors under qemu: --launcher names
the emulator, --suffix the executable suffix, and --crlf turns every
expected newline into CR LF. Rows and checks that need a POSIX facility for
the program (a terminal, /dev/full, a closed descriptor) say so and are
skipped on Windows; checks that need one in this script (select on a pipe)
say so too, and are skipped when it runs on Windows. Rows that limit the
address space or the stack are skipped under an emulator, which needs more
than that, and under the sanitizers. --address-space tells the size of the
address space that the emulator gives a program, where it sets one.
--wasi says that the programs are WebAssembly run by a WASI runtime, which
stands between them and the streams: rows that it cannot pass on are
skipped, with the reason.
"""

import argparse
import json
import os
import subprocess
import sys
import tempfile
import time
from dataclasses import dataclass, field


@dataclass
class Case:
    name: str
    input: bytes | None  # None: standard input is closed
    output: bytes | None  # None: not compared (it cannot be read back)
    status: int = 0
    stderr: bytes = b""
    args: tuple = ()
    stdin: str = "file"  # file, pipe, tty (never sends anything), directory (cannot be read)
    stdout: str = "file"  # file, full (/dev/full), closed
    memory: int | None = None  # address-space limit in bytes
    stack: int | None = None  # stack size limit in bytes
    start: int = 0  # where in the input file the program starts reading
    rest: bytes | None = None  # what the next reader of the input file gets
    platform: str = "any"  # any, posix (skipped under --crlf), windows (only there)
    host: str = "any"  # posix: this script needs a POSIX system to run it
    slower: int = 1  # how many times the usual deadline the run may take: for tens of megabytes


# The deadline of a run of a large workload (tens of megabytes), in usual
# deadlines.
LARGE = 5


@dataclass
class Check:
    name: str
    run: object  # function(Runner), raises Failure
    platform: str = "any"
    memory: int | None = None  # set when the check limits the address space
    stack: int | None = None  # set when the check limits the stack
    host: str = "any"


class Failure(Exception):
    pass


class Skip(Exception):
    """Raised by a check that cannot run on this machine."""


@dataclass
class Group:
    program: str
    cases: list = field(default_factory=list)
    checks: list = field(default_factory=list)


# The stack that every program runs in: as small as tools such as sort and
# awk need.
SMALL_STACK = 64 << 10


def programs(reads_input=None):
    """The programs' names, in the order of programs.json at the top of the
    source tree, where they are listed once; with reads_input, only those
    that read standard input (True) or those that read none (False)."""
    listed = os.path.join(os.path.dirname(__file__), "..", "programs.json")
    with open(listed, encoding="utf-8") as f:
        return [program["name"] for program in json.load(f)
                if reads_input is None or program["reads_input"] == reads_input]


def input_block():
    """How much one read of standard input asks for, as common/input.hpp
    defines it for the programs as shipped: the cases that a read cuts are
    cut where the programs' reads end, whatever the block."""
    header = os.path.join(os.path.dirname(__file__), "..", "common", "input.hpp")
    with open(header, encoding="utf-8") as f:
        for line in f:
            if line.startswith("#define CONSOLE_INPUT_BLOCK "):
                value = line.split(None, 2)[2].split("//")[0].strip().strip("()")
                base, _, shift = value.partition("<<")
                return int(base) << int(shift or 0)
    raise RuntimeError(f"{header} defines no CONSOLE_INPUT_BLOCK")


def write_error_cases(program, given):
    """Rows for a standard output that cannot be written: the error is
    reported with exit status 1, never taken for success."""
    error = program.encode() + b": write error: "
    return [
        Case("standard output full", given, None, status=1, stderr=error + b"No space left on device\n",
             stdout="full", platform="posix"),
        Case("standard output closed", given, None, status=1, stderr=error + b"Bad file descriptor\n",
             stdout="closed", platform="posix"),
    ]


def describe_difference(got, want):
    if got is None:
        return "no output"
    n = next((i for i, (a, b) in enumerate(zip(got, want)) if a != b), min(len(got), len(want)))
    return (f"{len(got)} bytes, expected {len(want)}; first difference at byte {n}: "
            f"got {got[max(0, n - 20):n + 20]!r}, expected {want[max(0, n - 20):n + 20]!r}")


class Runner:
    def __init__(self, args):
        self.bin_dir = args.bin_dir
        self.suffix = args.suffix
        self.launcher = args.launcher
        self.crlf = args.crlf
        self.sanitized = args.sanitized
        self.build_dir = args.build_dir
        self.address_space = args.address_space
        self.wasi = args.wasi
        self.as_shipped = args.as_shipped
        # How long a run may take before it fails, named: many times what a
        # run takes (milliseconds natively, but for the rows that move tens
        # of megabytes, which have LARGE times this), and more under an
        # emulator, whose first start can take seconds, or a sanitizer.
        self.timeout = 60 if self.launcher else 30 if self.sanitized else 3

    def command(self, program, args=()):
        return self.launcher + [os.path.join(self.bin_dir, program + self.suffix), *args]

    def text(self, data):
        """Expected output as the platform writes it."""
        return data.replace(b"\n", b"\r\n") if self.crlf and data is not None else data

    def skip_reason(self, test):
        if test.platform not in ("any", "windows" if self.crlf else "posix"):
            return f"{test.platform} only"
        if test.host == "posix" and os.name != "posix":
            return "the test itself needs a POSIX system"
        limited = test.memory is not None or test.stack is not None
        if limited and self.sanitized:
            return "a sanitizer needs more memory than the limit"
        if limited and self.launcher:
            return "an emulator needs more memory than the limit"
        if self.wasi and isinstance(test, Case):
            # Node.js makes sure that its standard streams are open.
            if test.stdout == "closed" or (test.input is None and test.status != 0):
                return "the WASI runtime opens /dev/null in place of a closed standard stream"
            if test.stdin == "directory" and test.status != 0:
                return "the WASI runtime gives a directory no right to be read: the error is EBADF, not EISDIR"
        return None

    def run(self, program, case):
        """Runs one row and returns (stdout, status, stderr)."""
        with tempfile.TemporaryFile() as stdin, tempfile.TemporaryFile() as stdout, \
                tempfile.TemporaryFile() as stderr:
            close_fds = []
            stdin_arg = stdin
            if case.input is None:
                stdin_arg = subprocess.DEVNULL
                close_fds.append(0)
            elif case.stdin == "file":
                stdin.write(case.input)
                stdin.seek(case.start)
            elif case.stdin == "pipe":
                stdin_arg = subprocess.PIPE
            elif case.stdin == "tty":
                import pty  # POSIX only, as are the rows that use it
                master, slave = pty.openpty()
                stdin_arg = slave
            elif case.stdin == "directory":
                stdin_arg = os.open(tempfile.gettempdir(), os.O_RDONLY)
            stdout_arg = stdout
            if case.stdout == "full":
                stdout_arg = open("/dev/full", "wb")
            elif case.stdout == "closed":
                close_fds.append(1)

            def prepare():
                for fd in close_fds:
                    os.close(fd)
                import resource  # POSIX only, as are the rows that limit memory
                for limit, size in ((resource.RLIMIT_AS, case.memory), (resource.RLIMIT_STACK, case.stack)):
                    if size is not None:
                        resource.setrlimit(limit, (size, size))

            # Only rows for POSIX close a descriptor or limit memory.
            limited = close_fds or case.memory is not None or case.stack is not None
            process = subprocess.Popen(self.command(program, case.args), stdin=stdin_arg,
                                       stdout=stdout_arg, stderr=stderr,
                                       preexec_fn=prepare if limited else None)
            try:
                # The input through the pipe, and the wait, with a deadline.
                status = self.wait(process, case.input if case.stdin == "pipe" else None, case.slower)
            finally:
                if case.stdin == "tty":
                    os.close(master)
                    os.close(slave)
                if case.stdout == "full":
                    stdout_arg.close()
                if case.stdin == "directory":
                    os.close(stdin_arg)
            stdout.seek(0)
            stderr.seek(0)
            rest = stdin.read()  # from where the program left the shared offset
            return stdout.read(), status, stderr.read(), rest

    def check_case(self, program, case):
        got, status, err, rest = self.run(program, case)
        if case.rest is not None and rest != case.rest:
            raise Failure(f"the next reader of the input file got {rest[:100]!r}, expected {case.rest!r}")
        self.expect((got, status, err), case.output, case.status, case.stderr)

    def converse(self, program, steps, status=0, stdin_file=None, non_blocking=False):
        """Holds a dialogue through pipes: waits for each expected piece of
        output before it sends the reply, so a program that waits for input
        without having shown its prompt makes this fail instead of hang.
        `steps` is a list of (expected output, reply); a reply of None ends
        the input. With `non_blocking`, standard input is a pipe set
        non-blocking, as another program that shares it may set it, so that
        the program's reads find nothing there until each reply comes.
        Needs a POSIX host (select on a pipe)."""
        import select  # on Windows, select takes sockets only
        stdin = stdin_file or subprocess.PIPE
        if non_blocking:
            read_end, write_end = os.pipe()
            os.set_blocking(read_end, False)  # for the program too: it shares the open pipe
            stdin = read_end
        try:
            process = subprocess.Popen(self.command(program), stdin=stdin,
                                       stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        finally:
            if non_blocking:
                os.close(read_end)
        if non_blocking:
            process.stdin = os.fdopen(write_end, "wb")
        fd = process.stdout.fileno()
        try:
            for expected, reply in steps:
                want = self.text(expected)
                got = self.read_exactly(fd, len(want))
                if got != want:
                    raise Failure("dialogue: " + describe_difference(got, want))
                if reply is not None:
                    process.stdin.write(reply)
                    process.stdin.flush()
                elif process.stdin and not process.stdin.closed:
                    process.stdin.close()
            got_status = process.wait(self.timeout)
            ready, _, _ = select.select([fd], [], [], 0.2)
            extra = os.read(fd, 4096) if ready else b""
            if extra:
                raise Failure(f"unexpected output at the end: {extra[:100]!r}")
            if got_status != status:
                raise Failure(f"exit status {got_status}, expected {status}")
        finally:
            if process.poll() is None:
                process.kill()
            process.wait()
            process.stdout.close()

    def feed_slowly(self, program, pieces, pause=0.05):
        """Runs a program whose standard input is a non-blocking pipe, fed
        one piece at a time with a pause before each, so that its reads
        find nothing there yet. Returns (stdout, status, stderr)."""
        read_end, write_end = os.pipe()
        os.set_blocking(read_end, False)  # for the program too: it shares the open pipe
        with tempfile.TemporaryFile() as stdout, tempfile.TemporaryFile() as stderr:
            try:
                process = subprocess.Popen(self.command(program), stdin=read_end, stdout=stdout, stderr=stderr)
            finally:
                os.close(read_end)
            try:
                for piece in pieces:
                    time.sleep(pause)
                    os.write(write_end, piece)
            except BrokenPipeError:
                pass  # the program has stopped reading; what it wrote tells why
            finally:
                os.close(write_end)
            status = self.wait(process)
            stdout.seek(0)
            stderr.seek(0)
            return stdout.read(), status, stderr.read()

    def drain_slowly(self, program, given, pause=0.5, slower=1):
        """Runs a program whose standard output is a non-blocking pipe that
        is read only after a pause, long after it has filled up. Returns
        (stdout, status, stderr)."""
        read_end, write_end = os.pipe()
        os.set_blocking(write_end, False)
        with tempfile.TemporaryFile() as stdin, tempfile.TemporaryFile() as stderr:
            stdin.write(given)
            stdin.seek(0)
            try:
                process = subprocess.Popen(self.command(program), stdin=stdin, stdout=write_end, stderr=stderr)
            finally:
                os.close(write_end)
            time.sleep(pause)
            try:
                out = self.read_to_end(read_end, slower)
            except Failure:
                process.kill()
                process.wait()
                raise
            finally:
                os.close(read_end)
            status = self.wait(process, slower=slower)
            stderr.seek(0)
            return out, status, stderr.read()

    def run_command(self, command, slower=1, **options):
        """Runs a command, such as a tracer or a shell that starts the
        program, to its end: (status, stdout, stderr) as subprocess.run
        gives them. Past the deadline (`slower` times the usual one) it
        fails, and everything that the command started is stopped with it,
        so that nothing is left to hold the test's output open. Needs a
        POSIX host."""
        import signal
        timeout = self.timeout * slower
        process = subprocess.Popen(command, start_new_session=True, **options)
        try:
            out, err = process.communicate(timeout=timeout)
            return process.returncode, out, err
        except subprocess.TimeoutExpired:
            os.killpg(process.pid, signal.SIGKILL)
            process.wait()
            raise Failure(f"{os.path.basename(command[0])} still running after {timeout} s") from None

    def wait(self, process, given=None, slower=1):
        """The exit status, once `given` (if any) has gone through the
        program's standard input; a program still running after the
        deadline (`slower` times the usual one) is stopped, and fails."""
        timeout = self.timeout * slower
        try:
            process.communicate(given, timeout=timeout)
            return process.returncode
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()
            raise Failure(f"still running after {timeout} s") from None

    def expect(self, got, want, status=0, stderr=b""):
        """Compares (stdout, status, stderr) with what is expected; standard
        output is not compared when `want` is None."""
        out, got_status, err = got
        if want is not None and out != self.text(want):
            raise Failure("standard output: " + describe_difference(out, self.text(want)))
        if err != self.text(stderr):
            raise Failure(f"standard error: got {err[:300]!r}, expected {self.text(stderr)!r}")
        if got_status != status:
            raise Failure(f"exit status {got_status}, expected {status}")

    def read_exactly(self, fd, size):
        """Up to `size` bytes from a pipe, fewer only at its end; fails when
        they take longer than the deadline. Needs a POSIX host."""
        return self.read_pipe(fd, size)

    def read_to_end(self, fd, slower=1):
        """All that a pipe gives until its end, which must come before the
        deadline (`slower` times the usual one). Needs a POSIX host."""
        return self.read_pipe(fd, None, slower)

    def read_pipe(self, fd, size, slower=1):
        import select  # on Windows, select takes sockets only
        chunks = []
        have = 0
        timeout = self.timeout * slower
        deadline = time.monotonic() + timeout
        while size is None or have < size:
            ready, _, _ = select.select([fd], [], [], max(0.0, deadline - time.monotonic()))
            if not ready:
                told = f"{size - have} more bytes expected" if size is not None else "no end of output"
                raise Failure(f"waited {timeout} s in vain for output: "
                              f"have {b''.join(chunks)[-80:]!r}, {told}")
            chunk = os.read(fd, 1 << 16 if size is None else size - have)
            if not chunk:
                break
            chunks.append(chunk)
            have += len(chunk)
        return b"".join(chunks)


def main(groups):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--bin-dir", required=True, help="folder of the built programs")
    parser.add_argument("--suffix", default="", help="executable suffix, such as .exe")
    parser.add_argument("--launcher", action="append", default=[],
                        help="emulator command; repeat for each of its words")
    parser.add_argument("--crlf", action="store_true", help="the platform writes CR LF line ends")
    parser.add_argument("--sanitized", action="store_true", help="built with sanitizers")
    parser.add_argument("--build-dir", help="the build tree, for checks that install from it")
    parser.add_argument("--address-space", type=int,
                        help="bytes of address space that the emulator gives a program")
    parser.add_argument("--wasi", action="store_true", help="the programs are WebAssembly, run by a WASI runtime")
    parser.add_argument("--as-shipped", action="store_true",
                        help="the build is the one shipped: Release, with no compiler flags of a packager's")
    parser.add_argument("groups", nargs="*", help="groups to run (all by default)")
    args = parser.parse_args()
    runner = Runner(args)

    passed = failed = skipped = 0
    for group_name in args.groups or list(groups):
        group = groups[group_name]
        tests = [(case, lambda c=case: runner.check_case(group.program, c)) for case in group.cases]
        tests += [(check, lambda c=check: c.run(runner)) for check in group.checks]
        for test, run in tests:
            label = f"{group_name}: {test.name}"
            reason = runner.skip_reason(test)
            if reason:
                skipped += 1
                print(f"skip {label} ({reason})")
                continue
            start = time.monotonic()
            try:
                run()
            except Failure as failure:
                failed += 1
                print(f"FAIL {label}: {failure}")
            except Skip as reason:
                skipped += 1
                print(f"skip {label} ({reason})")
            except Exception as error:  # a broken check fails, and the others still run
                failed += 1
                print(f"FAIL {label}: {type(error).__name__}: {error}")
            else:
                passed += 1
                print(f"ok   {label} ({time.monotonic() - start:.2f} s)")
    print(f"{passed} passed, {failed} failed, {skipped} skipped")
    sys.exit(1 if failed else 0)
