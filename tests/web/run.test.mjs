// A run of a program as the page makes it, with no page: lines handed over
// ahead or as each read waits, the end of input, stopping, and a screen
// that makes the program wait. The programs are the page's own, from the
// folder that DIALOGUES_PAGE names.
import assert from "node:assert/strict";
import { readFile } from "node:fs/promises";
import path from "node:path";
import { test } from "node:test";

import { FileInput, PART } from "../../web/file-input.js";
import { MOST } from "../../web/entries.js";
import { Run } from "../../web/run.js";

const page = process.env.DIALOGUES_PAGE;
const modules = {};
const program = (name) =>
    (modules[name] ??= readFile(path.join(page, "programs", `${name}.wasm`)).then((bytes) =>
        WebAssembly.compile(bytes),
    ));

// Runs `name`, handing over `ahead` before it starts and one of `turns`
// each time a read waits, through the run's own calls: a line with its
// newline is Enter; one ended by "\x04" is Ctrl-D (handed over without a
// newline, or the end of input). Gives the exit status, what was written
// to each stream, how many times a read waited and how many times one
// went on, and the entries that the run kept.
async function converse(name, ahead, turns = [], screen = {}) {
    const written = { 1: "", 2: "" };
    let waits = 0;
    let resumed = 0;
    const waiting = []; // whether a read waited when told, and once the turn was handed over
    const sent = []; // the lines echoed, each with its key
    const run = new Run(name, {
        write: (fd, bytes) => {
            written[fd] += new TextDecoder().decode(bytes);
            return screen.write?.(fd, bytes);
        },
        waits: () => {
            waits++;
            const turn = turns.shift();
            if (turn === undefined) return run.interrupt();
            // (Told within the read's promise: an assertion here would be lost.)
            waiting.push(run.waiting);
            hand(turn);
            waiting.push(run.waiting);
        },
        resumes: () => resumed++,
        sent: (text, key) => sent.push(text + key),
    });
    const hand = (line) => {
        run.edit(line.endsWith("\n") || line.endsWith("\x04") ? line.slice(0, -1) : line);
        if (line.endsWith("\n")) run.enter();
        else run.end();
    };
    for (const line of ahead) hand(line);
    const outcome = await run.start(program(name));
    assert.equal(run.ended, true);
    assert.deepEqual(outcome, run.outcome);
    assert.deepEqual(
        waiting,
        waiting.map((_, i) => i % 2 === 0),
        "a read waits when told, and goes on when handed a line",
    );
    return { exit: outcome.status ?? null, stdout: written[1], stderr: written[2], waits, resumed, run, sent };
}

const prompt = "enter the element in array\n";
const CASES = [
    // name, program, ahead, turns, exit, stdout
    [
        "findkey, every line typed ahead",
        "findkey",
        ["3\n", "7\n", "45\n", "9\n"],
        [],
        0,
        `enter the size ${prompt.repeat(3)}element 45 found at 2 position`,
    ],
    [
        "findkey, a line at each wait",
        "findkey",
        [],
        ["3\n", "7\n", "45\n", "9\n"],
        0,
        `enter the size ${prompt.repeat(3)}element 45 found at 2 position`,
    ],
    [
        "findkey, the input ended after the count",
        "findkey",
        ["2\n", "\x04"],
        [],
        0,
        `enter the size ${prompt.repeat(2)}element not found`,
    ],
    [
        "spaceamp, a line handed over without a newline, then the end",
        "spaceamp",
        [],
        ["a b\x04", "\x04"],
        0,
        "enter the string\noriginal string is a b\nnew string is a&b\n",
    ],
    [
        "spaceamp, characters beyond ASCII",
        "spaceamp",
        ["\u00e9 \u{1F600}\n"],
        [],
        0,
        "enter the string\noriginal string is \u00e9 \u{1F600}\nnew string is \u00e9&\u{1F600}\n",
    ],
    ["evenloop reads nothing", "evenloop", [], [], 0, "\n2\n4\n6\n8\n\n2\nget lost"],
    ["charsum reads nothing", "charsum", [], [], 0, " sum= 99"],
    ["stopped while a read waits: null", "findkey", ["3\n"], [], null, `enter the size ${prompt}`],
];

for (const [name, program, ahead, turns, exit, stdout] of CASES) {
    test(name, async () => {
        const got = await converse(program, ahead, [...turns]);
        assert.deepEqual([got.exit, got.stdout, got.stderr], [exit, stdout, ""]);
        assert.equal(got.resumed, got.waits - (exit === null ? 1 : 0), "each wait but a stopped one went on");
    });
}

test("the program waits for a screen that asks it to, and goes on when it may", async () => {
    let release;
    let held = 0;
    let asked;
    const written = new Promise((resolve) => (asked = resolve));
    const screen = {
        write: () => {
            held++;
            asked();
            return new Promise((resolve) => (release = resolve));
        },
    };
    const run = new Run("charsum", screen);
    const running = run.start(program("charsum"));
    await written;
    // (Nothing can settle the run while the write's promise is held: a
    // few turns of the event loop show that it has not gone on.)
    for (let i = 0; i < 10; i++) await new Promise((resolve) => setImmediate(resolve));
    assert.deepEqual([held, run.ended], [1, false], "one write, then the wait");
    release();
    assert.deepEqual(await running, { status: 0 });
});

test("stopped before it began, a program writes nothing", async () => {
    const run = new Run("charsum", { write: () => assert.fail("written"), waits: () => assert.fail("read") });
    run.stop();
    assert.deepEqual(await run.start(program("charsum")), { stopped: true });
    assert.equal(run.summary, "charsum was stopped by Ctrl-C");
});

test("how a run ended, in words", async () => {
    const run = new Run("findkey", { write: () => {}, waits: () => {}, resumes: () => {}, sent: () => {} });
    assert.equal(run.summary, "findkey was stopped", "asked while it runs");
    const said = [];
    const failed = new Run("nothing", { write: (fd, bytes) => void said.push([fd, new TextDecoder().decode(bytes)]) });
    assert.deepEqual(await failed.start(Promise.reject(new Error("no such program"))), {
        failed: "no such program",
        loaded: false,
    });
    assert.equal(failed.summary, "nothing could not be loaded; pick it again to try once more");
    assert.deepEqual(said, [[2, "nothing: no such program\n"]], "said on standard error");
    const ended = await converse("charsum", [], []);
    assert.equal(ended.run.summary, "charsum ended with exit status 0");
});

test("the entries given are kept, with their keys, up to the bound, and each is echoed", async () => {
    const { run, sent } = await converse("findkey", ["2\n"], ["7\n", "\x04"]);
    assert.deepEqual({ ...run.typed }, { entries: ["2\n", "7\n", "\x04"], bytes: 5, whole: true });
    assert.deepEqual(sent, run.typed.entries);
    const stopped = await converse("findkey", ["1\n"], []);
    assert.deepEqual(stopped.run.typed.entries, ["1\n", "\x03"], "a Ctrl-C ends them");
    assert.deepEqual(stopped.sent, stopped.run.typed.entries);
    // 70 lines of a kilobyte, each read as it comes: more than the bound.
    const { run: long } = await converse(
        "findkey",
        ["70\n"],
        Array.from({ length: 70 }, () => `${" ".repeat(999)}1\n`),
    );
    assert.equal(long.typed.entries.length, 1 + 65, "the count and the lines that fit");
    // To the byte: a run given the bound exactly keeps it all.
    const { run: full } = await converse("spaceamp", [], [`${"y".repeat(MOST - 1)}\n`]);
    assert.deepEqual([full.typed.bytes, full.typed.whole], [MOST, true]);
    assert.equal(long.typed.whole, false, "beyond the bound");
});

test("the keys give nothing to a run that reads a file, nor to one that has ended", async () => {
    const file = { read: () => new Uint8Array() };
    const run = new Run("spaceamp", { write: () => {} }, file);
    assert.equal(run.typing, false);
    assert.deepEqual(
        [run.edit("x"), run.enter(), run.end(), run.typed.whole],
        [{ value: "", caret: 0, refused: 0 }, null, null, false],
    );
    assert.equal((await run.start(program("spaceamp"))).status, 0);
    assert.equal(
        new TextDecoder().decode(run.stdout.tail()),
        "enter the string\noriginal string is \nnew string is \n",
    );
});

test("a dialogue's entries typed again, each as a read waits, give what typing them gave", async () => {
    const entries = ["3\n", "7 45\n", "9\x04", "\x04"];
    const typed = await converse("findkey", [], [...entries]);
    const screen = { write: () => {}, resumes: () => {}, sent: () => {} };
    const run = new Run("findkey", { ...screen, waits: () => run.type(replay.shift() ?? "\x03") });
    const replay = [...entries];
    await run.start(program("findkey"));
    assert.deepEqual([new TextDecoder().decode(run.stdout.tail()), run.typed.entries], [typed.stdout, entries]);
    assert.equal(run.outcome.status, 0);
});

test("output kept: the record of standard output", async () => {
    const run = new Run("findkey", { write: () => {}, waits: () => run.stop(), sent: () => {} });
    run.edit("1");
    run.enter();
    await run.start(program("findkey"));
    assert.equal(new TextDecoder().decode(run.stdout.tail()), `enter the size ${prompt}`);
    assert.equal(run.stdout.total, `enter the size ${prompt}`.length);
});

// A file as browsers give it: a Blob, whose stream may or may not take a
// reader's own buffer; or one that ends sooner than its size said (it
// changed as it was read).
const ONLY_SLICES = (blob) => ({
    size: blob.size,
    slice: (...range) => blob.slice(...range),
    stream: () => ({
        getReader: () => {
            throw new TypeError("no reader of one's own buffer");
        },
    }),
});
const SHORTER = (blob) => ({
    size: blob.size + 1,
    slice: (...range) => blob.slice(...range),
    stream: () => blob.stream(),
});

test("a file given as input: its bytes as they are, a part at a time, then the end", async () => {
    // Reads of every size that a program asks for, across the parts, with
    // a buffer of the reader's own and without one.
    const bytes = Uint8Array.from({ length: 2 * PART + 3 }, (_, i) => (i * 7 + (i >> 11)) & 0xff);
    for (const [most, file] of [4096, 65536, PART - 1, PART, PART + 1].flatMap((most) => [
        [most, new Blob([bytes])],
        [most, ONLY_SLICES(new Blob([bytes]))],
    ])) {
        const input = new FileInput(file);
        const got = [];
        for (let part; (part = await input.read(most)).length !== 0;) {
            assert.ok(part.length <= most);
            got.push(...part.subarray(0, Math.min(part.length, 8)), part.length);
        }
        const want = [];
        for (let at = 0; at < bytes.length; at += Math.min(most, PART - (at % PART))) {
            const length = Math.min(most, PART - (at % PART), bytes.length - at);
            want.push(...bytes.subarray(at, at + Math.min(length, 8)), length);
        }
        assert.deepEqual(got, want, `reads of ${most}`);
        assert.deepEqual([input.given, input.size], [bytes.length, bytes.length]);
        assert.equal((await input.read(most)).length, 0, "the end, again");
    }
});

test("a file that ends before its size is an error, not an end of input", async () => {
    const input = new FileInput(SHORTER(new Blob(["3 7 45 9"])));
    await assert.rejects(input.read(4096), /the file changed as it was read/);
});

test("findkey given a file: no echo, the end of input after its bytes", async () => {
    const input = new FileInput(new Blob(["3\n7 45\n9"]));
    const run = new Run("findkey", { write: () => {}, waits: () => assert.fail("waits for the keys") }, input);
    assert.deepEqual(await run.start(program("findkey")), { status: 0 });
    assert.equal(
        new TextDecoder().decode(run.stdout.tail()),
        `enter the size ${prompt.repeat(3)}element 45 found at 2 position`,
    );
});

test("the keys' calls: what is held, Ctrl-U, Enter with the input full, and nothing once ended", async () => {
    const run = new Run("findkey", { write: () => {}, waits: () => {}, resumes: () => {}, sent: () => {} });
    run.edit("abc");
    assert.equal(run.unread, 3);
    run.edit("");
    assert.equal(run.enter(), "", "Ctrl-U took the line back");
    run.edit("x".repeat(MOST)); // (one byte is kept for the newline)
    assert.equal(run.enter(), "x".repeat(MOST - 2));
    assert.equal(run.enter(), null, "the input is full");
    assert.equal(run.typed.whole, true, "what was refused is not kept");
    assert.deepEqual(
        run.typed.entries.map((entry) => entry.length),
        [1, MOST - 1],
    );
    const { run: ended } = await converse("findkey", ["0\n"]);
    ended.interrupt();
    assert.deepEqual(ended.typed.entries, ["0\n"], "no Ctrl-C kept once it has ended");
});
