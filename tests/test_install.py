"""The installed programs and manual pages."""

import copy
import os
import re
import shutil
import subprocess
import tempfile

import harness
from harness import Case, Check, Failure, Group

# One run of each program: its input and what it prints.
RUNS = {
    "findkey": (b"1 45", b"enter the size enter the element in array\nelement 45 found at 1 position"),
    "spaceamp": (b"a b\n", b"enter the string\noriginal string is a b\nnew string is a&b\n"),
    "evenloop": (b"", b"\n2\n4\n6\n8\n\n2\nget lost"),
    "charsum": (b"", b" sum= 99"),
}
# Every program of programs.json, in its order; one with no run above fails
# at once.
PROGRAMS = {program: RUNS[program] for program in harness.programs()}


def installed(runner):
    with tempfile.TemporaryDirectory() as prefix:
        subprocess.run(["cmake", "--install", runner.build_dir, "--prefix", prefix],
                       check=True, stdout=subprocess.DEVNULL)
        bin_dir = prefix if runner.wasi else os.path.join(prefix, "bin")
        for program, (given, expected) in PROGRAMS.items():
            if not os.path.isfile(os.path.join(bin_dir, program + runner.suffix)):
                raise Failure(f"{program} is not installed in {bin_dir}")
            installed_runner = copy.copy(runner)
            installed_runner.bin_dir = bin_dir
            installed_runner.check_case(program, Case(program, given, expected))
            if not runner.crlf and not runner.wasi:
                page = os.path.join(prefix, "share", "man", "man1", program + ".1.gz")
                if not os.path.isfile(page):
                    raise Failure(f"no manual page {page}")


def pages_render_cleanly(runner):
    if shutil.which("man") is None:
        raise harness.Skip("man is not installed")
    pages = os.path.join(os.path.dirname(__file__), "..", "man")
    for program in PROGRAMS:
        result = subprocess.run(["man", "--warnings", "-l", os.path.join(pages, program + ".1")],
                                stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                                env=dict(os.environ, LC_ALL="C.UTF-8", MANWIDTH="80"))
        if result.returncode != 0 or result.stderr:
            raise Failure(f"{program}.1: {result.stderr.decode(errors='replace')}")


def needs_only_the_c_library(runner):
    # No C++ runtime, libm or libgcc_s: a program needs the C library and
    # the loader, or nothing at all when linked statically.
    if runner.sanitized:
        raise harness.Skip("the sanitizers bring their own libraries")
    if runner.wasi:
        raise harness.Skip("a WebAssembly program links no library at run time")
    if shutil.which("readelf") is None:
        raise harness.Skip("readelf is not installed")
    for program in PROGRAMS:
        dynamic = subprocess.run(["readelf", "-d", os.path.join(runner.bin_dir, program)],
                                 check=True, stdout=subprocess.PIPE, text=True).stdout
        needed = {line.split("[", 1)[1].rstrip("]") for line in dynamic.splitlines() if "(NEEDED)" in line}
        if not needed <= {"libc.so.6"}:
            raise Failure(f"{program} needs {sorted(needed)}")


def leb128(data, at):
    """The unsigned LEB128 number at data[at:]; it and where it ends."""
    value = shift = 0
    while True:
        byte = data[at]
        at += 1
        value |= (byte & 0x7F) << shift
        shift += 7
        if byte < 0x80:
            return value, at


def wasm_imports(data):
    """The (module, name) of each import of a WebAssembly module."""
    if data[:8] != b"\0asm\1\0\0\0":
        raise Failure("not a WebAssembly module, version 1")
    at = 8
    while at < len(data):
        section, size_at = data[at], at + 1
        size, at = leb128(data, size_at)
        if section == 2:  # imports
            count, p = leb128(data, at)
            imports = []
            for _ in range(count):
                names = []
                for _ in range(2):
                    length, p = leb128(data, p)
                    names.append(data[p:p + length].decode())
                    p += length
                kind = data[p]
                p += 1
                if kind == 0:  # a function: its type's index
                    _, p = leb128(data, p)
                else:
                    raise Failure(f"imports {names[0]}.{names[1]}, which is not a function")
                imports.append(tuple(names))
            return imports
        at += size
    return []


# A program is what a web page downloads.
WASM_MOST_BYTES = 16_000


def wasm_programs_are_small_and_need_only_wasi(runner):
    if not runner.wasi:
        raise harness.Skip("only the WebAssembly build")
    for program in PROGRAMS:
        with open(os.path.join(runner.bin_dir, program + runner.suffix), "rb") as f:
            data = f.read()
        modules = {module for module, _ in wasm_imports(data)}
        if modules != {"wasi_snapshot_preview1"}:
            raise Failure(f"{program} imports from {sorted(modules)}")
        if len(data) > WASM_MOST_BYTES:
            raise Failure(f"{program}{runner.suffix} has {len(data)} bytes, more than {WASM_MOST_BYTES}")


def make_package(runner, generator, folder):
    """Makes the package of one CPack generator into `folder`; its path."""
    subprocess.run(["cpack", "-G", generator, "-B", folder, "--config",
                    os.path.join(runner.build_dir, "CPackConfig.cmake")],
                   check=True, stdout=subprocess.DEVNULL)
    return next(os.path.join(folder, name) for name in os.listdir(folder)
                if name.endswith("." + generator.lower()))


def package_passes_lintian(runner):
    if runner.sanitized or runner.launcher:
        raise harness.Skip("only the native build is packaged for Debian")
    if shutil.which("lintian") is None:
        raise harness.Skip("lintian is not installed")
    with tempfile.TemporaryDirectory() as folder:
        package = make_package(runner, "DEB", folder)
        result = subprocess.run(["lintian", "--fail-on", "error,warning", package],
                                stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        tags = [line for line in result.stdout.splitlines() if line[:2] in ("E:", "W:")]
        if result.returncode != 0 or tags:
            raise Failure("lintian: " + "; ".join(tags or [result.stdout.strip()]))
        if os.path.getsize(package) >= 200_000:
            raise Failure(f"the .deb has {os.path.getsize(package)} bytes")


# What rpmlint may still say of the .rpm, each explained in docs/platforms-and-packages.md: it
# is not signed, the project has no home page, and rpmlint 2.4 takes the
# section of a manual page for its name.
RPMLINT_ACCEPTED = ("E: no-signature", "W: no-url-tag", "W: no-manual-page-for-binary")


def rpm_passes_rpmlint_and_installs(runner):
    if runner.sanitized or runner.launcher:
        raise harness.Skip("only the native build is packaged as an .rpm")
    if shutil.which("rpmbuild") is None or shutil.which("rpmlint") is None:
        raise harness.Skip("rpmbuild or rpmlint is not installed")
    settings = os.path.join(os.path.dirname(__file__), "..", "packaging", "rpmlint.toml")
    with tempfile.TemporaryDirectory() as folder:
        package = make_package(runner, "RPM", folder)
        name = os.path.basename(package)  # NAME-VERSION-RELEASE.ARCH.rpm
        if not re.fullmatch(r"dialogues-\d+\.\d+\.\d+-\d+\.\w+\.rpm", name):
            raise Failure(f"named {name}")
        result = subprocess.run(["rpmlint", "-c", settings, package],
                                stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        said = [line.split(": ", 1)[1] for line in result.stdout.splitlines() if line.startswith("dialogues.")]
        unexplained = [line for line in said if not line.startswith(RPMLINT_ACCEPTED)]
        if unexplained:
            raise Failure("rpmlint: " + "; ".join(unexplained))
        # Into an empty root, with no database of what it depends on.
        root = os.path.join(folder, "root")
        subprocess.run(["rpm", "--root", root, "--initdb"], check=True)
        subprocess.run(["rpm", "-i", "--root", root, "--nodeps", package], check=True)
        installed_runner = copy.copy(runner)
        installed_runner.bin_dir = os.path.join(root, "usr", "bin")
        for program, (given, expected) in PROGRAMS.items():
            installed_runner.check_case(program, Case(program, given, expected))
            if not os.path.isfile(os.path.join(root, "usr", "share", "man", "man1", program + ".1.gz")):
                raise Failure(f"no manual page for {program} in the .rpm")


SYSTEM_DLLS = {"kernel32.dll", "msvcrt.dll", "user32.dll", "advapi32.dll", "ntdll.dll"}


def exe_files_import_system_dlls_only(runner):
    objdump = shutil.which("x86_64-w64-mingw32-objdump")
    if objdump is None:
        raise harness.Skip("x86_64-w64-mingw32-objdump is not installed")
    for program in PROGRAMS:
        headers = subprocess.run([objdump, "-p", os.path.join(runner.bin_dir, program + runner.suffix)],
                                 check=True, stdout=subprocess.PIPE, text=True).stdout
        dlls = {line.split(":", 1)[1].strip().lower() for line in headers.splitlines() if "DLL Name:" in line}
        if not dlls or not dlls <= SYSTEM_DLLS:
            raise Failure(f"{program}{runner.suffix} imports {sorted(dlls)}")


GROUPS = {
    "install": Group("", checks=[
        Check("programs and pages install and run", installed),
        Check("manual pages render without a warning", pages_render_cleanly, platform="posix"),
        Check("each .exe imports only Windows system DLLs", exe_files_import_system_dlls_only,
              platform="windows"),
        Check("each program needs only the C library", needs_only_the_c_library, platform="posix"),
        Check("each .wasm is at most 16 KB and imports only WASI", wasm_programs_are_small_and_need_only_wasi),
        Check("the .deb passes lintian", package_passes_lintian, platform="posix"),
        Check("the .rpm passes rpmlint and installs into an empty root", rpm_passes_rpmlint_and_installs,
              platform="posix"),
    ]),
}

if __name__ == "__main__":
    harness.main(GROUPS)
