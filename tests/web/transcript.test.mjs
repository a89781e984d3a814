// The transcript (web/transcript.js), apart from any page, given a
// program's bytes as a write hands them over: cut anywhere, far past its
// bounds, the lines it no longer holds, and what it tells of each frame;
// against the same bytes decoded whole.
import assert from "node:assert/strict";
import { test } from "node:test";

// A stand-in for the few calls that the transcript makes of the document,
// and frames that come only when a test draws.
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

test("a frame of a program's output alone, that nothing waits for, is told as a flood", () => {
    const CASES = [
        // what, what is given before the frame, whether the frame is a flood
        ["output", (shown) => shown.write(1, encode("a\n")), true],
        ["standard error", (shown) => shown.write(2, encode("a\n")), true],
        [
            "output that a read waits to see drawn",
            (shown) => (shown.write(1, encode("a")), shown.whenDrawn(() => {})),
            false,
        ],
        ["output and an echo", (shown) => (shown.write(1, encode("a")), shown.queue("echo", "3\n")), false],
        ["a note", (shown) => shown.queue("note", "[input full]\n"), false],
    ];
    for (const [what, give, flood] of CASES) {
        const { shown } = transcript();
        const told = [];
        shown.onFrame = (pieces, flooding) => told.push(flooding);
        give(shown);
        shown.draw();
        assert.deepEqual(told, [flood], what);
    }
});
