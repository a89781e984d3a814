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

const module = readFile(path.join(process.env.DIALOGUES_FIXTURES, "calls.wasm")).then((bytes) => WebAssembly.compile(bytes));
const text = (bytes) => String.fromCharCode(...bytes);

// Runs the fixture on `input`, read as a file gives it; gives the exit
// status and what it wrote to each stream.
async function calls(input) {
    let rest = new TextEncoder().encode(input);
    const written = { 1: [], 2: [] };
    const io = {
        read: (most) => {
            const bytes = rest.subarray(0, most);
            rest = rest.subarray(bytes.length);
            return bytes;
        },
        write: (fd, bytes) => void written[fd].push(...bytes),
    };
    const status = await run(await module, io, new AbortController().signal);
    return { status, stdout: text(written[1]), stderr: text(written[2]) };
}

// BADF (8) for a write to 3 and a read from 4, SPIPE (70, "F") for a seek,
// NOSYS (52, "4") for a wait; then the iovecs' text, the count of a read
// with no iovec, and a read's first 4 bytes.
const ANSWERS = "\x08\x08F4|abcde\x00";

test("each call answered: refused, iovecs gathered and filled, the exit status", async () => {
    assert.deepEqual(await calls("hello world"), { status: 7, stdout: `${ANSWERS}hell|`, stderr: "err" });
    assert.deepEqual(await calls("ab"), { status: 7, stdout: `${ANSWERS}ab|`, stderr: "err" }, "a read shorter than asked");
});

test("a trap is an error, not an exit", async () => {
    await assert.rejects(calls("!"), WebAssembly.RuntimeError);
});

test("a run keeps standard output alone, and its exit status", async () => {
    const errors = [];
    const fixture = new Run("calls", {
        write: (fd, bytes) => void (fd === 2 && errors.push(text(bytes))),
        waits: () => {},
        resumes: () => {},
    });
    fixture.edit("hello");
    fixture.enter();
    assert.deepEqual(await fixture.start(module), { status: 7 });
    assert.equal(text(fixture.stdout.tail()), `${ANSWERS}hell|`);
    assert.deepEqual(errors, ["err"]);
    assert.equal(fixture.told, "calls ended with exit status 7");
});
