// The WASI calls as the page answers them, from a program that makes each
// of them in ways the four programs never do (fixtures/calls.wat, built by
// the web preset into the folder that DIALOGUES_FIXTURES names): calls on
// other descriptors refused, a write of several iovecs, a read with none
// and one into several, standard error apart from standard output, the
// exit status, and a trap that is no exit.
import assert from "node:assert/strict";
import { readFile } from "node:fs/promises";
import path from "node:path";
import { test } from "node:test";

import { Run } from "../../web/run.js";
import { run } from "../../web/wasi.js";

const module = readFile(path.join(process.env.DIALOGUES_FIXTURES, "calls.wasm")).then((bytes) =>
    WebAssembly.compile(bytes),
);
const text = (bytes) => String.fromCharCode(...bytes);

// A read of `input` as a file gives it: up to `most` bytes at a time.
function reading(input) {
    let rest = new TextEncoder().encode(input);
    return (most) => {
        const bytes = rest.subarray(0, most);
        rest = rest.subarray(bytes.length);
        return bytes;
    };
}

// Runs the fixture on `input`, read as a file gives it; gives the exit
// status and what it wrote to each stream.
async function calls(input) {
    const written = { 1: [], 2: [] };
    const io = { read: reading(input), write: (fd, bytes) => void written[fd].push(...bytes) };
    const status = await run(await module, io, new AbortController().signal);
    return { status, stdout: text(written[1]), stderr: text(written[2]) };
}

// BADF (8) for a write to 3 and a read from 4, SPIPE (70, "F") for a seek,
// NOSYS (52, "4") for a wait; then the iovecs' text, the count of a read
// with no iovec, and a read's first 4 bytes.
const ANSWERS = "\x08\x08F4|abcde\x00";
// fd_fdstat_get of standard output: 0, then a character device (2), the
// byte of padding left, no flags, the padding left, no rights of either
// kind; of descriptor 3, BADF. Then fd_close of standard output: BADF
// (the streams are the page's, and stay open).
const FDSTAT = "\x00\x02\xff\x00\x00\xff\xff\xff\xff" + "\x00".repeat(16) + "\x08\x08";

test("each call answered: refused, iovecs gathered and filled, the exit status", async () => {
    assert.deepEqual(await calls("hello world"), { status: 7, stdout: `${ANSWERS}hell|${FDSTAT}`, stderr: "err" });
    assert.deepEqual(
        await calls("ab"),
        { status: 7, stdout: `${ANSWERS}ab|${FDSTAT}`, stderr: "err" },
        "a read shorter than asked",
    );
});

test("a trap is an error, not an exit", async () => {
    await assert.rejects(calls("!"), WebAssembly.RuntimeError);
});

test("a run keeps standard output alone, and its exit status", async () => {
    const errors = [];
    const fixture = new Run("calls", {
        write: (fd, bytes) => void (fd === 2 && errors.push(text(bytes))),
        sent: () => {},
        waits: () => {},
        resumes: () => {},
    });
    fixture.edit("hello");
    fixture.enter();
    assert.deepEqual(await fixture.start(module), { status: 7 });
    assert.equal(text(fixture.stdout.tail()), `${ANSWERS}hell|${FDSTAT}`);
    assert.deepEqual(errors, ["err"]);
    assert.equal(fixture.summary, "calls ended with exit status 7");
});

// Runs `program` on `input` with its writes handed over `slice` bytes at
// a time, waiting after each slice when `waits`; gives the exit status and
// what it wrote to each stream, checking that no slice was longer.
async function sliced(program, input, slice, waits) {
    const written = { 1: [], 2: [] };
    const io = {
        read: reading(input),
        write: (fd, bytes) => {
            assert.ok(bytes.length <= slice, `a slice of ${bytes.length} bytes`);
            written[fd].push(...bytes);
            return waits ? Promise.resolve() : undefined;
        },
    };
    const status = await run(await program, io, new AbortController().signal, slice);
    return { status, stdout: text(written[1]), stderr: text(written[2]) };
}

// A write handed over in slices: the fixture's writes (several iovecs,
// some empty) cut at every size from one byte to more than the longest,
// the four bytes that it reads written back with a two-byte character
// swept through them; and spaceamp, whose writes wait after each slice,
// its line of characters of two, three and four bytes cut at every edge.
test("a write cut into slices gives the same bytes, across every edge", async () => {
    for (const input of ["h\u00e9ll", "\u00e9llo", "he\u00e9l", "hel\u00e9"]) {
        const whole = await calls(input);
        for (let slice = 1; slice <= 6; slice++) {
            assert.deepEqual(
                await sliced(module, input, slice, false),
                whole,
                `${JSON.stringify(input)} in slices of ${slice}`,
            );
        }
    }
    const spaceamp = readFile(
        path.join(process.env.DIALOGUES_FIXTURES, "..", "..", "page-files", "programs", "spaceamp.wasm"),
    ).then((bytes) => WebAssembly.compile(bytes));
    const line = "a \u00e9 \u20ac \u{1F600} b";
    const bytes = new TextEncoder().encode(line).length;
    const want = text(
        new TextEncoder().encode(
            `enter the string\noriginal string is ${line}\n` + `new string is ${line.replaceAll(" ", "&")}\n`,
        ),
    );
    for (let slice = 1; slice <= bytes + 1; slice++) {
        assert.deepEqual(
            await sliced(spaceamp, `${line}\n`, slice, true),
            { status: 0, stdout: want, stderr: "" },
            `spaceamp in slices of ${slice}, waiting after each`,
        );
    }
});
