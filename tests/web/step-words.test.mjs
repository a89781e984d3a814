// What each step did, as the tracer keeps it (web/tracer.js's Steps), and
// the step's words that the view says and shows (web/view-text.js), for
// the four textbook programs followed with no page; and the variables'
// values step by step (changesOf). The programs are the page's own, from
// the folder that DIALOGUES_PAGE names.
import assert from "node:assert/strict";
import { readFile } from "node:fs/promises";
import path from "node:path";
import { describe, test } from "node:test";
import { fileURLToPath } from "node:url";

import { Tracer } from "../../web/tracer.js";
import { changesOf, lastChanges, stepWords } from "../../web/view-text.js";

const page = process.env.DIALOGUES_PAGE;
const root = path.join(path.dirname(fileURLToPath(import.meta.url)), "..", "..");
const modules = {};
const textbook = (name) =>
    (modules[name] ??= readFile(path.join(page, "programs", "textbook", `${name}.wasm`)).then(WebAssembly.compile));
const lines = async (name) => (await readFile(path.join(root, "textbook", `${name}.c`), "utf8")).split("\n");

// The program followed with all of `input` given, to its end.
async function followed(name, input) {
    const tracer = await Tracer.start(textbook(name), input);
    await tracer.end();
    await tracer.continue();
    return tracer;
}

const long = "x".repeat(200);

// program, input, step, its words.
const WORDS = [
    ["findkey", "3\n7\n45\n9\n", 1, "The program starts: line 8 runs first."],
    ["findkey", "3\n7\n45\n9\n", 2, "Line 8 ran: count is now 5. Line 9 runs next."],
    ["findkey", "3\n7\n45\n9\n", 4, 'Line 13 ran: it wrote "enter the size ". Line 14 runs next.'],
    ["findkey", "3\n7\n45\n9\n", 5, "Line 14 ran: count is now 3. Line 15 runs next."],
    [
        "findkey",
        "3\n7\n45\n9\n",
        6,
        "Line 15 ran: i is now 0; i < count, with i 0 and count 3, holds: the loop's body runs. Line 16 runs next.",
    ],
    ["findkey", "3\n7\n45\n9\n", 7, 'Line 16 ran: it wrote "enter the element in array\\n". Line 17 runs next.'],
    ["findkey", "3\n7\n45\n9\n", 11, "Line 17 ran: a[1] is now 45. Line 15 runs next."],
    [
        "findkey",
        "3\n7\n45\n9\n",
        15,
        "Line 15 ran: i is now 3; i < count, with i 3 and count 3, does not hold: the loop ends. Line 19 runs next.",
    ],
    [
        "findkey",
        "3\n7\n45\n9\n",
        18,
        "Line 21 ran: i < count, with i 0 and count 3, holds: the loop's body runs. Line 22 runs next.",
    ],
    [
        "findkey",
        "3\n7\n45\n9\n",
        19,
        "Line 22 ran: a[i] == key, with i 0, a[0] 7 and key 45, does not hold: the if's body is skipped. " +
            "Line 26 runs next.",
    ],
    [
        "findkey",
        "3\n7\n45\n9\n",
        22,
        "Line 22 ran: a[i] == key, with i 1, a[1] 45 and key 45, holds: the if's body runs. Line 23 runs next.",
    ],
    ["findkey", "3\n7\n45\n9\n", 23, "Line 23 ran: found is now 0. Line 24 runs next."],
    ["findkey", "3\n7\n45\n9\n", 24, "Line 24 ran. Line 29 runs next."],
    ["findkey", "3\n7\n45\n9\n", 27, "Line 33 ran. The program ended with exit status 0."],
    ["findkey", "", 5, "Line 14 ran. Line 15 runs next."],
    [
        "spaceamp",
        "x y z\n",
        3,
        'Line 14 ran: s[0] to s[6] now hold "x y z\\n\\0"; fgets(s, sizeof s, stdin) == NULL does not hold: ' +
            "the if's body is skipped. Line 16 runs next.",
    ],
    [
        "spaceamp",
        "x y z\n",
        7,
        "Line 17 ran: s[i] != '\\0' && s[i] != '\\n', with i 1 and s[1] ' ' 32, holds: the loop's body runs. " +
            "Line 18 runs next.",
    ],
    ["spaceamp", "x y z\n", 16, "Line 19 ran: s[5] is now '\\0' 0. Line 20 runs next."],
    ["spaceamp", "x y z\n", 22, "Line 23 ran: s[1] is now '&' 38. Line 21 runs next."],
    ["spaceamp", 'a"b\\\n', 15, 'Line 20 ran: it wrote "original string is a\\"b\\\\\\n". Line 21 runs next.'],
    [
        "spaceamp",
        `${long}\n`,
        3,
        "Line 14 ran: s[0] to s[188] now hold " +
            `"${"x".repeat(188)}\\0"` +
            ". Line 14 read 188 " +
            "characters into s, as many as its 189 chars hold with the zero byte that ends them, and the line " +
            "typed goes on: the view stops following here, and the console goes on with spaceamp itself, which " +
            "takes the whole line. Back and Restart follow it again.",
    ],
    ["evenloop", "", 6, "Line 10 ran: i % 2 == 1, with i 3, holds: the if's body runs. Line 11 runs next."],
    ["evenloop", "", 4, 'Line 12 ran: it wrote "\\n2". Line 9 runs next.'],
    ["evenloop", "", 33, "Line 17 ran. Line 20 runs next."],
    ["charsum", "", 2, "Line 6 ran: c is now 'a' 97. Line 7 runs next."],
    ["charsum", "", 3, "Line 7 ran: sum is now 99. Line 9 runs next."],
    ["charsum", "", 4, 'Line 9 ran: it wrote " sum= 99". Line 10 runs next.'],
];

describe("a step's words, from what the program tells", () => {
    for (const [name, input, step, words] of WORDS) {
        test(`${name} ${JSON.stringify(input.slice(0, 12))}, step ${step}`, async () => {
            const tracer = await followed(name, input);
            const state = await tracer.to(step);
            assert.equal(state.step, step);
            assert.equal(stepWords(name, state, tracer.steps, await lines(name)), words);
        });
    }
    test("a read that waits says so", async () => {
        const tracer = await Tracer.start(textbook("findkey"), "");
        const state = await tracer.continue();
        assert.equal(
            stepWords("findkey", state, tracer.steps, await lines("findkey")),
            'Line 13 ran: it wrote "enter the size ". Line 14 runs next, and waits for input.',
        );
    });
});

describe("what each step did", () => {
    // Each Step against the states themselves: the line, the bytes written,
    // and what changed from the state before (an element given a value
    // that differs, or given one for the first time).
    for (const [name, input] of [
        ["findkey", "3\n7\n45\n9\n"],
        ["findkey", "x\n"],
        ["spaceamp", "x y z\n"],
        ["evenloop", ""],
        ["charsum", ""],
    ]) {
        test(`${name} ${JSON.stringify(input)}: every step, as its state shows it`, async () => {
            const tracer = await followed(name, input);
            const last = tracer.state.step;
            assert.equal(tracer.steps.length, last);
            let before = null;
            for (let step = 1; step <= last; step++) {
                const state = await tracer.to(step);
                const { line, written, changed } = tracer.steps[step - 1];
                assert.equal(line, state.line, `step ${step}'s line`);
                assert.equal(written, state.output.length, `step ${step}'s bytes written`);
                const expected = [];
                for (const { name: variable, value } of state.variables) {
                    const was = before?.variables.find((v) => v.name === variable)?.value;
                    const values = Array.isArray(value) ? value : [value];
                    values.forEach((v, i) => {
                        const old = Array.isArray(value) ? was?.[i] : was;
                        if (v !== null && (old === undefined || old !== v || (before === null && v !== null))) {
                            expected.push({ name: variable, index: Array.isArray(value) ? i : null, value: v });
                        }
                    });
                }
                if (state.ended) expected.length = 0; // (the end changes nothing)
                assert.deepEqual(changed, expected, `step ${step}'s changes`);
                before = state;
            }
        });
    }

    test("to() goes back and on to the state that stepping gives, and no further than a read that waits", async () => {
        const tracer = await Tracer.start(textbook("findkey"), "3\n7\n");
        const stepped = [];
        for (let state = tracer.state; !state.waiting; state = await tracer.step()) stepped.push(state.line);
        const waits = tracer.state.step;
        for (const step of [waits, 1, 9, 4, waits + 5, 2]) {
            const state = await tracer.to(step);
            assert.equal(state.step, Math.min(step, waits));
            assert.equal(state.line, stepped[state.step - 1] ?? tracer.steps[waits - 1].line);
        }
        assert.equal(tracer.steps.length, waits);
    });

    test("each variable's values, step by step", async () => {
        const tracer = await followed("findkey", "3\n7\n45\n9\n");
        const changes = changesOf(tracer.steps, 12);
        assert.deepEqual(changes.get("count"), [
            { step: 2, index: null, value: 5 },
            { step: 5, index: null, value: 3 },
        ]);
        assert.deepEqual(
            changes.get("a"),
            [
                { step: 8, index: 0, value: 7 },
                { step: 11, index: 1, value: 45 },
            ],
            "up to the step asked for",
        );
        assert.equal(changes.has("key"), false);
        const last = lastChanges(tracer.steps, 12, 5);
        assert.deepEqual(
            Object.fromEntries(last),
            Object.fromEntries([...changes].map(([n, c]) => [n, c.at(-1).step])),
        );
        assert.deepEqual(Object.fromEntries(lastChanges(tracer.steps, 27, 5)), {
            a: 14,
            count: 5,
            found: 23,
            key: 16,
            i: 20,
        });
    });
});
