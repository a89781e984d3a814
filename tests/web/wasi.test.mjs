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

// The transcript, apart from any page, given a program's bytes as a write
// hands them over: a stand-in for the few calls that it makes of the
// document, and frames that come only when a test draws.
class Node {
    childNodes = [];
    parent = null;
    append(...nodes) {
        for (const node of nodes) {
            if (node instanceof Fragment) this.append(...node.childNodes.splice(0));
            else (node.remove(), (node.parent = this), this.childNodes.push(node));
        }
    }
    appendChild(node) {
        this.append(node);
        return node;
    }
    remove() {
        this.parent?.childNodes.splice(this.parent.childNodes.indexOf(this), 1);
        this.parent = null;
    }
    setAttribute() {}
    get textContent() {
        return this.childNodes.map((node) => node.textContent).join("");
    }
}
class Fragment extends Node {}
class Text extends Node {
    constructor(data) {
        super();
        this.data = data;
    }
    deleteData(at, count) {
        this.data = this.data.slice(0, at) + this.data.slice(at + count);
    }
    get textContent() {
        return this.data;
    }
}
Object.assign(globalThis, {
    document: {
        createElement: () => new Node(),
        createTextNode: (data) => new Text(data),
        createDocumentFragment: () => new Fragment(),
    },
    requestAnimationFrame: () => 1,
    cancelAnimationFrame: () => {},
    // (A port that listens would keep the test's process alive.)
    MessageChannel: class {
        port1 = {};
        port2 = { postMessage: () => setImmediate(() => this.port1.onmessage?.()) };
    },
});
const { CHARACTERS, LINES, Transcript } = await import("../../web/transcript.js");

// A transcript of one run, and what it shows.
function transcript() {
    const log = new Node();
    const shown = new Transcript(log, { scrollHeight: 0, scrollTop: 0, clientHeight: 0 });
    shown.begin();
    return { shown, text: () => log.textContent };
}

// `bytes` written in slices of `slice`, drawn after every `draws` slices
// and at the end, against the same bytes decoded whole and given as text:
// the same text shown, and the same lines said to be no longer held.
function same(bytes, slice, draws, what) {
    const sliced = transcript();
    for (let at = 0, n = 1; at < bytes.length; at += slice, n++) {
        sliced.shown.write(1, bytes.subarray(at, at + slice));
        if (n % draws === 0) sliced.shown.draw();
    }
    sliced.shown.draw();
    const whole = transcript();
    whole.shown.queue("output", new TextDecoder().decode(bytes, { stream: true }));
    whole.shown.draw();
    assert.equal(sliced.text(), whole.text(), what);
    assert.deepEqual(sliced.shown.dropped, whole.shown.dropped, `${what}: what is no longer held`);
}

const encode = (text) => new TextEncoder().encode(text);
// Bytes that are not all UTF-8: sequences cut short, lone continuation
// bytes, and characters of every length, from a small generator.
const noise = (length) => {
    const bytes = new Uint8Array(length);
    for (let i = 0, x = 7; i < length; i++) {
        x = (x * 1103515245 + 12345) % 2147483648;
        bytes[i] = [0x61, 0x0a, 0xc3, 0xa9, 0xe2, 0x82, 0xac, 0xf0, 0x9f, 0x98, 0x80, 0x80, 0xff][x % 13];
    }
    return bytes;
};

test("a program's bytes in slices, cut anywhere, show the text they decode to whole", () => {
    const samples = [
        ["characters of every length", encode("a\u00e9\u20ac\u{1F600}\nb\u00e9\n\u{1F600}\u{1F600}\u20ac")],
        ["bytes that are not all UTF-8", noise(60)],
    ];
    for (const [name, bytes] of samples) {
        for (let slice = 1; slice <= 9; slice++) {
            for (const draws of [1, 3, Infinity])
                same(bytes, slice, draws, `${name}, slices of ${slice}, drawn every ${draws}`);
        }
    }
});

// Far more than the bounds keep, in slices of a megabyte and of a byte
// more than 64 KiB: what is dropped undecoded must leave the end as the
// whole text's, with the cut swept through the characters of each length
// (and through the noise) by what comes before them.
test("a write far past the bounds keeps the end of the text, as decoded whole", () => {
    const long = 3 * CHARACTERS + 1000;
    const lines = Array.from({ length: LINES + 700 }, (_, i) => `${"\u00e9".repeat(i % 7)}${i}\u{1F600}\n`).join("");
    const samples = [
        ...["x", "\u00e9", "\u20ac", "\u{1F600}"].flatMap((c) =>
            [0, 1, 2, 3].map((shift) => [
                `a line of ${JSON.stringify(c)} after ${shift} bytes`,
                encode("y".repeat(shift) + c.repeat(long / c.length)),
            ]),
        ),
        ["more lines than kept", encode(lines)],
        ["a line that ends as lines begin", encode("z".repeat(long) + lines)],
        ["bytes that are not all UTF-8", noise(long + 1)],
    ];
    for (const [name, bytes] of samples) {
        for (const slice of [1 << 20, (1 << 16) + 1]) {
            for (const draws of [2, Infinity])
                same(bytes, slice, draws, `${name}, slices of ${slice}, drawn every ${draws}`);
        }
    }
});

test("the transcript counts the lines that it no longer holds", () => {
    const { shown, text } = transcript();
    shown.write(1, encode("one\ntwo\n".repeat(LINES)));
    shown.draw();
    assert.deepEqual(shown.dropped, { lines: LINES, partial: false });
    assert.equal(text(), "one\ntwo\n".repeat(LINES / 2));
    shown.write(1, encode("x".repeat(CHARACTERS)));
    shown.draw();
    assert.deepEqual(shown.dropped, { lines: 2 * LINES, partial: false }, "to the end of a line");
    shown.write(2, encode("y"));
    shown.draw();
    assert.deepEqual(shown.dropped, { lines: 2 * LINES, partial: true }, "within a line");
    assert.equal(text(), `${"x".repeat(CHARACTERS - 1)}y`);
});
