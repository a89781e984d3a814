// The textbook programs (textbook/*.c) followed by web/tracer.js, with no
// page: the line and the variables at each step, going back, input typed
// as the program waits, an input that needs more room than the program
// has, and the dialogue, which must be the console program's byte for
// byte. The programs are the page's own, from the folder that
// DIALOGUES_PAGE names; the console's dialogues come from the Python
// tables of tests/ (DIALOGUES_PYTHON runs them, python3 by default).
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { readFile } from "node:fs/promises";
import path from "node:path";
import { test } from "node:test";
import { fileURLToPath } from "node:url";

import { Tracer } from "../../web/tracer.js";
import { run } from "../../web/wasi.js";

const page = process.env.DIALOGUES_PAGE;
const tests = path.join(path.dirname(fileURLToPath(import.meta.url)), "..");
const modules = {};
const compiled = (file) => (modules[file] ??= readFile(path.join(page, "programs", file)).then(WebAssembly.compile));
const textbook = (name) => compiled(`textbook/${name}.wasm`);

const latin1 = (text) => Uint8Array.from(text, (c) => c.charCodeAt(0));
const text = (bytes) => Buffer.from(bytes).toString("latin1");

// A state in a line: the line about to run ("-" once ended), the flags,
// then each variable: a number, an int array's elements up to the last
// one given, a char array's bytes up to the last one given, as C writes
// them in a string; "?" for what has never been given a value.
function describe(state) {
    const values = state.variables.map(({ name, type, value }) => {
        if (!Array.isArray(value)) return `${name}=${value ?? "?"}`;
        const given = value.slice(0, value.findLastIndex((v) => v !== null) + 1);
        if (type.startsWith("int")) return `${name}=[${given.map((v) => v ?? "?").join(",")}]`;
        const escaped = { 0: "\\0", 10: "\\n", [null]: "?" };
        return `${name}="${given.map((v) => escaped[v] ?? String.fromCharCode(v)).join("")}"`;
    });
    const flags = [state.waiting && "waiting", state.ended && `ended ${state.status}`].filter(Boolean);
    return [state.line ?? "-", ...flags, ...values].join(" ");
}

// The console program's run, as the page makes it, with all of `input`
// there from the start: its standard output.
async function console_(name, input) {
    let read = 0;
    let out = "";
    const io = {
        read: (most) => input.slice(read, (read += Math.min(most, input.length - read))),
        write: (fd, bytes) => void (fd === 1 && (out += text(bytes))),
    };
    assert.equal(await run(await compiled(`${name}.wasm`), io, new AbortController().signal), 0);
    return out;
}

// The textbook program run to its end with all of `input` given, and its
// end: the last state.
async function through(name, input) {
    const tracer = await Tracer.start(textbook(name), input);
    await tracer.end();
    return tracer.continue();
}

const ask = "enter the size ";
const prompt = "enter the element in array\n";

// name, program, input, the states from the first statement to the end,
// the output.
const STEPS = [
    [
        "findkey, the key second of three",
        "findkey",
        "3\n7\n45\n9\n",
        [
            "8 a=[]",
            "9 a=[] count=5",
            "13 a=[] count=5 found=-1 key=? i=?",
            "14 a=[] count=5 found=-1 key=? i=?",
            "15 a=[] count=3 found=-1 key=? i=?",
            "16 a=[] count=3 found=-1 key=? i=0",
            "17 a=[] count=3 found=-1 key=? i=0",
            "15 a=[7] count=3 found=-1 key=? i=0",
            "16 a=[7] count=3 found=-1 key=? i=1",
            "17 a=[7] count=3 found=-1 key=? i=1",
            "15 a=[7,45] count=3 found=-1 key=? i=1",
            "16 a=[7,45] count=3 found=-1 key=? i=2",
            "17 a=[7,45] count=3 found=-1 key=? i=2",
            "15 a=[7,45,9] count=3 found=-1 key=? i=2",
            "19 a=[7,45,9] count=3 found=-1 key=? i=3",
            "20 a=[7,45,9] count=3 found=-1 key=45 i=3",
            "21 a=[7,45,9] count=3 found=-1 key=45 i=0",
            "22 a=[7,45,9] count=3 found=-1 key=45 i=0",
            "26 a=[7,45,9] count=3 found=-1 key=45 i=0",
            "21 a=[7,45,9] count=3 found=-1 key=45 i=1",
            "22 a=[7,45,9] count=3 found=-1 key=45 i=1",
            "23 a=[7,45,9] count=3 found=-1 key=45 i=1",
            "24 a=[7,45,9] count=3 found=0 key=45 i=1",
            "29 a=[7,45,9] count=3 found=0 key=45 i=1",
            "30 a=[7,45,9] count=3 found=0 key=45 i=1",
            "33 a=[7,45,9] count=3 found=0 key=45 i=1",
            "- ended 0 a=[7,45,9] count=3 found=0 key=45 i=1",
        ],
        `${ask}${prompt.repeat(3)}element 45 found at 2 position`,
    ],
    [
        "findkey, a letter as the count",
        "findkey",
        "x\n",
        [
            "8 a=[]",
            "9 a=[] count=5",
            "13 a=[] count=5 found=-1 key=? i=?",
            "14 a=[] count=5 found=-1 key=? i=?",
            ...[0, 1, 2, 3, 4].flatMap((i) => [
                `15 a=[] count=5 found=-1 key=? i=${i === 0 ? "?" : i - 1}`,
                `16 a=[] count=5 found=-1 key=? i=${i}`,
                `17 a=[] count=5 found=-1 key=? i=${i}`,
            ]),
            "15 a=[] count=5 found=-1 key=? i=4",
            "19 a=[] count=5 found=-1 key=? i=5",
            "20 a=[] count=5 found=-1 key=45 i=5",
            ...[0, 1, 2, 3, 4].flatMap((i) => [
                `21 a=[] count=5 found=-1 key=45 i=${i}`,
                `22 a=[] count=5 found=-1 key=45 i=${i}`,
                `26 a=[] count=5 found=-1 key=45 i=${i}`,
            ]),
            "21 a=[] count=5 found=-1 key=45 i=5",
            "29 a=[] count=5 found=-1 key=45 i=5",
            "32 a=[] count=5 found=-1 key=45 i=5",
            "33 a=[] count=5 found=-1 key=45 i=5",
            "- ended 0 a=[] count=5 found=-1 key=45 i=5",
        ],
        `${ask}${prompt.repeat(5)}element not found`,
    ],
    [
        "spaceamp, spaces between words",
        "spaceamp",
        "x y z\n",
        [
            '10 s="" i=?',
            '14 s="" i=?',
            '16 s="x y z\\n\\0" i=?',
            ...[0, 1, 2, 3, 4].flatMap((i) => [`17 s="x y z\\n\\0" i=${i}`, `18 s="x y z\\n\\0" i=${i}`]),
            '17 s="x y z\\n\\0" i=5',
            '19 s="x y z\\n\\0" i=5',
            '20 s="x y z\\0\\0" i=5',
            '21 s="x y z\\0\\0" i=5',
            '22 s="x y z\\0\\0" i=0',
            '21 s="x y z\\0\\0" i=0',
            '22 s="x y z\\0\\0" i=1',
            '23 s="x y z\\0\\0" i=1',
            '21 s="x&y z\\0\\0" i=1',
            '22 s="x&y z\\0\\0" i=2',
            '21 s="x&y z\\0\\0" i=2',
            '22 s="x&y z\\0\\0" i=3',
            '23 s="x&y z\\0\\0" i=3',
            '21 s="x&y&z\\0\\0" i=3',
            '22 s="x&y&z\\0\\0" i=4',
            '21 s="x&y&z\\0\\0" i=4',
            '25 s="x&y&z\\0\\0" i=5',
            '26 s="x&y&z\\0\\0" i=5',
            '- ended 0 s="x&y&z\\0\\0" i=5',
        ],
        "enter the string\noriginal string is x y z\nnew string is x&y&z\n",
    ],
    [
        "evenloop",
        "evenloop",
        "",
        [
            "9 i=?",
            ...[2, 3, 4, 5, 6, 7, 8, 9].flatMap((i) => [`10 i=${i}`, `${i % 2 ? 11 : 12} i=${i}`, `9 i=${i}`]),
            "14 i=10",
            "15 i=10",
            "16 i=2",
            "18 i=2",
            "15 i=2",
            "16 i=3",
            "17 i=3",
            "20 i=3",
            "21 i=3",
            "22 i=3",
            "- ended 0 i=3",
        ],
        "\n2\n4\n6\n8\n\n2\nget lost",
    ],
    ["charsum", "charsum", "", ["6", "7 c=97", "9 c=97 sum=99", "10 c=97 sum=99", "- ended 0 c=97 sum=99"], " sum= 99"],
];

for (const [name, program, input, rows, output] of STEPS) {
    test(`${name}: each step's line and values; Back then Step gives the same state`, async () => {
        const tracer = await Tracer.start(textbook(program), input);
        await tracer.end();
        const states = [tracer.state];
        while (!tracer.state.ended) {
            const state = await tracer.step();
            assert.equal(state.step, states.length + 1);
            assert.deepEqual(await tracer.back(), states.at(-1), `back from step ${state.step}`);
            assert.deepEqual(await tracer.step(), state, `back, then step to ${state.step}`);
            states.push(state);
        }
        assert.deepEqual(states.map(describe), rows);
        assert.equal(text(tracer.state.output), output);
        assert.equal(text(tracer.state.output), await console_(program, latin1(input)), "the console's output");
        assert.deepEqual(await tracer.step(), tracer.state, "no step past the end");
        assert.deepEqual(await tracer.restart(), states[0]);
        assert.deepEqual(await tracer.back(), states[0], "no step before the first");
    });
}

// The tests that each program made, step by step: the line of each
// state whose step tested something, the test's line, its text and
// whether it held. evenloop's odd test holds at 3 and ends its second
// pass; findkey's a[i] == key holds at the 45.
const held = (state) => state.test && `${state.line ?? "-"}: ${state.test.line} ${state.test.text} ${state.test.held}`;
const TESTS = [
    [
        "evenloop",
        "",
        [
            "10: 9 i <= 9 true",
            ...[2, 3, 4, 5, 6, 7, 8, 9].flatMap((i) => [
                `${i % 2 ? 11 : 12}: 10 i % 2 == 1 ${Boolean(i % 2)}`,
                ...(i < 9 ? ["10: 9 i <= 9 true"] : []),
            ]),
            "14: 9 i <= 9 false",
            "16: 15 i <= 9 true",
            "18: 16 i % 2 == 1 false",
            "16: 15 i <= 9 true",
            "17: 16 i % 2 == 1 true",
        ],
    ],
    [
        "findkey",
        "3\n7\n45\n9\n",
        [
            ...["true", "true", "true", "false"].map((h) => `${h === "true" ? 16 : 19}: 15 i < count ${h}`),
            "22: 21 i < count true",
            "26: 22 a[i] == key false",
            "22: 21 i < count true",
            "23: 22 a[i] == key true",
            "30: 29 found == 0 true",
        ],
    ],
    ["charsum", "", []],
];
for (const [program, input, rows] of TESTS) {
    test(`${program}: each test that a step made, with its line, its text and whether it held`, async () => {
        const tracer = await Tracer.start(textbook(program), input);
        await tracer.end();
        const tests = [held(tracer.state)];
        while (!tracer.state.ended) tests.push(held(await tracer.step()));
        assert.deepEqual(tests.filter(Boolean), rows);
    });
}

// The rows of the console programs' tables whose input is bytes that a
// terminal could give, with the output and exit status 0 that they expect:
// the rows that the page tests run (web_cases.py), and the rest.
const python = process.env.DIALOGUES_PYTHON ?? "python3";
const cases = (...options) =>
    JSON.parse(
        execFileSync(python, [path.join(tests, "web_cases.py"), ...options], {
            encoding: "utf8",
            maxBuffer: 1 << 28,
        }),
    );
const PAGE_ROWS = cases().rows;
const ROWS = cases("--every");

test("each row of the page tests fits in the textbook programs and gives the console's dialogue", async () => {
    for (const row of PAGE_ROWS) {
        const state = await through(row.program, latin1(row.input));
        assert.deepEqual([state.beyond, state.status, text(state.output)], [null, row.status, row.output], row.name);
    }
});

test("every other row: the console's dialogue, or the textbook program's storage ends, and says so", async () => {
    let ended = 0;
    for (const row of ROWS) {
        const state = await through(row.program, latin1(row.input));
        const where = `${row.program}: ${row.name}`;
        if (state.beyond === null) {
            assert.deepEqual([state.status, text(state.output)], [0, row.output], where);
            continue;
        }
        ended++;
        // Only a count above 50 or a line above 188 characters.
        const beyond = {
            findkey: { name: "a", index: 50, size: 50, filled: false },
            spaceamp: { name: "s", index: 188, size: 189, filled: true },
        };
        assert.deepEqual(state.beyond, beyond[row.program], where);
        assert.equal(state.status, null, where);
        assert.ok(row.output.startsWith(text(state.output)), `${where}: what it wrote before it stopped`);
    }
    assert.ok(ended > 0 && ended < ROWS.length / 4, `${ended} of ${ROWS.length} rows need more room`);
});

// Numbers as findkey reads them, two at a time, against the console's
// findkey: the signs, the ends of the 32-bit range and beyond them, and
// what cannot begin a number.
const NUMBERS = [
    "45",
    "+45",
    "-45",
    "045",
    "2147483647",
    "2147483648",
    "-2147483648",
    "-2147483649",
    "4294967341",
    "18446744073709551661",
    "x",
    "-",
    "+",
    "-+45",
    "45x",
    "",
];
test("findkey reads each number as the console's findkey does", async () => {
    for (const first of NUMBERS) {
        for (const second of NUMBERS) {
            for (const input of [`2\n${first}\n${second}\n`, `2 ${first} ${second}`]) {
                const state = await through("findkey", latin1(input));
                assert.equal(text(state.output), await console_("findkey", latin1(input)), JSON.stringify(input));
            }
        }
    }
});

test("input typed as each read waits: the prompt is out, the read waits, and goes on when given a line", async () => {
    const tracer = await Tracer.start(textbook("findkey"));
    const waits = [];
    let state = await tracer.continue();
    for (const line of ["3\n", "7\n", "45\n"]) {
        assert.equal(state.waiting, true);
        waits.push([state.line, text(state.output)]);
        assert.deepEqual(await tracer.step(), state, "a step waits with the read");
        state = await tracer.give(line);
        assert.equal(state.waiting, false, "one statement on, once the line came");
        assert.equal(state.step, waits.length === 1 ? 5 : 3 * waits.length + 2);
        state = await tracer.continue();
    }
    assert.deepEqual(waits, [
        [14, ask],
        [17, ask + prompt],
        [17, ask + prompt.repeat(2)],
    ]);
    // A line handed over without its newline (Ctrl-D), then the end.
    assert.deepEqual(await tracer.give("9"), state, "the number may go on");
    assert.equal(tracer.state.waiting, true);
    state = await tracer.end();
    assert.equal(state.waiting, false);
    state = await tracer.continue();
    assert.deepEqual(
        [state.status, text(state.output)],
        [0, `${ask}${prompt.repeat(3)}element 45 found at 2 position`],
    );
    assert.deepEqual(describe(state), "- ended 0 a=[7,45,9] count=3 found=0 key=45 i=1");
    // Back through the waits, with the input as it was given.
    const back = await tracer.back();
    assert.equal(back.line, 33);
    assert.equal(text(back.output), text(state.output));
});

test("a step while a read waits: the line typed, then the end of input, and one statement on", async () => {
    const tracer = await Tracer.start(textbook("spaceamp"));
    assert.deepEqual([(await tracer.continue()).line, tracer.state.waiting], [14, true]);
    assert.equal((await tracer.step()).waiting, true);
    assert.equal((await tracer.give("a b")).waiting, true, "fgets reads on to the newline or the end");
    assert.equal(describe(await tracer.end()), '16 s="a b\\0" i=?');
    const end = await tracer.continue();
    assert.equal(text(end.output), "enter the string\noriginal string is a b\nnew string is a&b\n");
});

// program, input, the state where it stopped (or null: it fits), the
// output so far.
const ROOM = [
    ["findkey", `50\n${"1\n".repeat(49)}45\n`, null, `${ask}${prompt.repeat(50)}element 45 found at 50 position`],
    ["findkey", `51\n${"1\n".repeat(51)}`, "17 ended null", ask + prompt.repeat(51)],
    ["findkey", "2147483647\n", "17 ended null", ask + prompt.repeat(51)],
    [
        "spaceamp",
        `${"a ".repeat(94)}\n`,
        null,
        `enter the string\noriginal string is ${"a ".repeat(94)}\nnew string is ${"a&".repeat(94)}\n`,
    ],
    [
        "spaceamp",
        `${"a ".repeat(93)}aa`,
        null,
        `enter the string\noriginal string is ${"a ".repeat(93)}aa\nnew string is ${"a&".repeat(93)}aa\n`,
    ],
    ["spaceamp", `${"a ".repeat(94)}a\n`, "14 ended null", "enter the string\n"],
    ["spaceamp", `${"a".repeat(100000)}\n`, "14 ended null", "enter the string\n"],
];
test("where the textbook program's storage ends, it stops and says so, rather than write past it", async () => {
    for (const [program, input, stopped, output] of ROOM) {
        const state = await through(program, input);
        const where = `${program}: ${input.length} bytes`;
        if (stopped === null) assert.deepEqual([state.beyond, state.status], [null, 0], where);
        else {
            assert.equal(describe(state).split(" ").slice(0, 3).join(" "), stopped, where);
            assert.deepEqual(
                state.beyond,
                program === "findkey"
                    ? { name: "a", index: 50, size: 50, filled: false }
                    : { name: "s", index: 188, size: 189, filled: true },
                where,
            );
        }
        assert.equal(text(state.output), output, where);
    }
});

test("findkey with a count of 50, stepped to its end and back to its start", async () => {
    const input = `50\n${"1\n".repeat(49)}45\n`;
    const tracer = await Tracer.start(textbook("findkey"), input);
    const states = [tracer.state];
    while (!tracer.state.ended) states.push(await tracer.step());
    assert.equal(text(tracer.state.output), await console_("findkey", latin1(input)));
    assert.deepEqual(states.at(-2).variables.find(({ name }) => name === "a").value, [...Array(49).fill(1), 45]);
    for (let i = states.length - 2; i >= 0; i--)
        assert.deepEqual(await tracer.back(), states[i], `back to step ${i + 1}`);
});

// The array slots that each line reads, as the program's build tells them:
// at each pause, the line about to run's, and its last test's.
test("the slots that the line about to run reads, and those its last test read", async () => {
    const tracer = await Tracer.start(textbook("findkey"), "3\n7\n45\n9\n");
    const seen = new Map();
    for (let state = tracer.state; !state.ended; state = await tracer.step()) {
        if (!seen.has(state.line)) seen.set(state.line, state.reads);
        if (state.test?.line === 22 && !seen.has("test 22")) seen.set("test 22", state.test.reads);
    }
    const a = (index) => [{ name: "a", index }];
    assert.deepEqual(seen.get(17), a("i"), 'scanf("%d", &a[i])');
    assert.deepEqual(seen.get(22), a("i"), "if (a[i] == key)");
    assert.deepEqual(seen.get("test 22"), a("i"), "its test, a[i] == key");
    assert.deepEqual(seen.get(15), [], "for (i = 0; i < count; i++)");
    assert.deepEqual(seen.get(19), [], "key = 45;");
});
