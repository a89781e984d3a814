// What a state of the view shows (web/view-text.js), with no page: values
// as C writes them, the slots of an array that a line reads and that a
// test matched, what a step changed, the status, and what the live region
// says of a step; from tables of states as the tracer gives them.
import assert from "node:assert/strict";
import { describe, test } from "node:test";

import {
    character,
    scalar,
    shown,
    shownSlots,
    slotText,
    slotsRead,
    status,
    stepWords,
    tested,
} from "../../web/view-text.js";

// A state as the tracer gives it, with what a case sets.
const state = (fields) => ({
    step: 1,
    line: 1,
    waiting: false,
    ended: false,
    status: null,
    beyond: null,
    variables: [],
    test: null,
    reads: [],
    ...fields,
});

describe("values as C writes them", () => {
    const CASES = [
        // what, the call, what it gives
        ["a printable character", () => character(97), "a"],
        ["a space", () => character(32), " "],
        ["a tilde, the last printable", () => character(126), "~"],
        ["the zero byte", () => character(0), "\\0"],
        ["a tab, a newline, a carriage return", () => [9, 10, 13].map(character).join(" "), "\\t \\n \\r"],
        ["a control character", () => character(1), "\\x01"],
        ["DEL", () => character(127), "\\x7f"],
        ["a byte above 127", () => character(0xe9), "\\xe9"],
        ["an int", () => scalar("int", -45), "-45"],
        ["a char: its character and its code", () => scalar("char", 99), "'c' 99"],
        ["a negative char: the character of its byte", () => scalar("char", -23), "'\\xe9' -23"],
        [
            "a char of a quote, or a backslash: escaped",
            () => [39, 92].map((c) => scalar("char", c)).join(" "),
            "'\\'' 39 '\\\\' 92",
        ],
        ["a value not yet set", () => scalar("int", null), "?"],
        ["an int array's slot", () => slotText("int[50]", 7), "7"],
        ["a char array's slot", () => slotText("char[189]", 10), "\\n"],
        ["a slot not yet set", () => slotText("char[189]", null), "?"],
        ["a space in a char array: its mark", () => slotText("char[189]", 32), "\u2423"],
        ["a space's code in an int array: the number", () => slotText("int[50]", 32), "32"],
    ];
    for (const [what, call, want] of CASES) test(what, () => assert.equal(call(), want));
});

describe("the slots of an array that are shown", () => {
    const CASES = [
        // what, type, value, count
        ["an int array: the last given and one more", "int[4]", [1, null, null, null], 2],
        ["a full int array: all", "int[3]", [1, 2, 0], 3],
        ["an int array with nothing given: one", "int[3]", [null, null, null], 1],
        ["an int array's 0 is a value, not its end", "int[4]", [0, 5, null, null], 3],
        ["a char array: up to its zero byte", "char[6]", [120, 32, 121, 0, null, null], 4],
        ["no zero byte yet: the last given and one more", "char[6]", [120, 32, null, null, null, null], 3],
        ["nothing given: one", "char[6]", [null, null, null, null, null, null], 1],
        ["full, no zero byte: all", "char[3]", [1, 2, 3], 3],
    ];
    for (const [what, type, value, count] of CASES) test(what, () => assert.equal(shownSlots(type, value), count));
});

describe("the slots that a line reads", () => {
    const numbers = new Map([
        ["i", 2],
        ["i1", 3],
        ["count", 3],
        ["unset", null],
    ]);
    const read = (name, index) => ({ name, index });
    const CASES = [
        // what, the reads, name, slots
        ["a variable's value as the index", [read("a", "i")], "a", [2]],
        ["a number as the index", [read("a", "0")], "a", [0]],
        ["a number of two digits", [read("a", "10")], "a", [10]],
        ["a variable whose name ends with a digit", [read("a", "i1")], "a", [3]],
        ["two reads", [read("a", "i"), read("a", "0")], "a", [2, 0]],
        ["another array's", [read("b", "i")], "a", []],
        ["an index not yet set", [read("a", "unset")], "a", []],
        ["an index that is no variable", [read("a", "j")], "a", []],
        ["none", [], "a", []],
    ];
    for (const [what, reads, name, slots] of CASES)
        test(what, () => assert.deepEqual([...slotsRead(reads, name, numbers)], slots));
});

describe("what a state shows, and what the step to it changed", () => {
    const findkey = (i, a, fields = {}) =>
        state({
            line: 22,
            reads: [{ name: "a", index: "i" }],
            variables: [
                { name: "count", type: "int", value: 3 },
                { name: "i", type: "int", value: i },
                { name: "a", type: "int[4]", value: a },
            ],
            ...fields,
        });
    test("the first state: nothing changed", () => {
        const { rows, changes } = shown(findkey(0, [7, 45, 9, null]), null);
        assert.deepEqual(changes, []);
        assert.deepEqual(rows[0], { name: "count", text: "3", changed: false });
        assert.deepEqual(
            rows[2].slots.map((slot) => [slot.index, slot.text, slot.unset, slot.compared]),
            [
                [0, "7", false, true],
                [1, "45", false, false],
                [2, "9", false, false],
                [3, "?", true, false],
            ],
        );
        assert.equal(rows[2].slots[0].title, "a[0], read by line 22");
        assert.equal(rows[2].slots[1].title, null, "a slot that the line does not read");
        assert.equal(rows[2].of, null);
    });
    test("a scalar changed, and a slot", () => {
        const before = findkey(0, [7, null, null, null]);
        const { rows, changes } = shown(findkey(1, [7, 45, null, null], { reads: [] }), before);
        assert.deepEqual(changes, ["i is 1", "a[1] is 45"]);
        assert.equal(rows[2].slots[1].code, null, "an int's slot has no code");
        assert.equal(rows[1].changed, true);
        assert.deepEqual(
            rows[2].slots.map((slot) => slot.changed),
            [false, true, false],
        );
        assert.equal(rows[2].of, 4, "its size, since not all of it shows");
    });
    test("a slot that a test matched", () => {
        const test = { line: 22, text: "a[i] == key", held: true, reads: [{ name: "a", index: "i" }] };
        const before = findkey(1, [7, 45, 9, null]);
        const { rows, changes } = shown(findkey(1, [7, 45, 9, null], { test, reads: [] }), before);
        assert.deepEqual(changes, ["a[1] matched"]);
        assert.equal(rows[2].slots[1].matched, true);
        assert.equal(rows[2].slots[1].title, "a[1]: a[i] == key held on line 22");
    });
    test("a test that did not hold matches nothing", () => {
        const test = { line: 22, text: "a[i] == key", held: false, reads: [{ name: "a", index: "i" }] };
        const { changes } = shown(findkey(0, [7, 45, 9, null], { test }), findkey(0, [7, 45, 9, null]));
        assert.deepEqual(changes, []);
    });
    test("a variable declared without a value: nothing changed", () => {
        const before = state({ variables: [] });
        const now = state({ variables: [{ name: "i", type: "int", value: null }] });
        const { rows, changes } = shown(now, before);
        assert.deepEqual([changes, rows[0].changed], [[], false]);
    });
    test("a variable declared with a value changed from none", () => {
        const before = state({ variables: [] });
        const now = state({ variables: [{ name: "i", type: "int", value: 0 }] });
        assert.deepEqual(shown(now, before).changes, ["i is 0"]);
    });
    test("a char array shown to its zero byte, and its size", () => {
        const now = state({ variables: [{ name: "s", type: "char[6]", value: [120, 32, 0, null, null, null] }] });
        const [row] = shown(now, null).rows;
        assert.deepEqual(
            row.slots.map((slot) => [slot.text, slot.code]),
            [
                ["x", 120],
                ["\u2423", 32],
                ["\\0", 0],
            ],
        );
        assert.equal(row.of, 6);
    });
    test("a char slot changed to a space is said as a char is", () => {
        const type = "char[4]";
        const before = state({ variables: [{ name: "s", type, value: [120, 0, null, null] }] });
        const now = state({ variables: [{ name: "s", type, value: [120, 32, 0, null] }] });
        assert.deepEqual(shown(now, before).changes, ["s[1] is ' ' 32", "s[2] is '\\0' 0"]);
    });
});

describe("the last test and the status", () => {
    const CASES = [
        // what, program, state, status
        ["a line", "findkey", state({ line: 9 }), "line 9"],
        ["a read that waits", "findkey", state({ line: 9, waiting: true }), "line 9: waits for input"],
        ["the end", "evenloop", state({ ended: true, status: 0 }), "ended with exit status 0"],
        [
            "beyond an int array's room",
            "findkey",
            state({
                beyond: { name: "a", size: 50, index: 50, filled: false },
                variables: [{ name: "a", type: "int[50]", value: [] }],
            }),
            "findkey's textbook program has room for 50 numbers in a, and was about to use a[50]: the view " +
                "stops following here, and the console goes on with findkey itself. Back and Restart follow it again.",
        ],
        [
            "beyond a char array's room by its index, after another variable",
            "spaceamp",
            state({
                beyond: { name: "s", size: 189, index: 189, filled: false },
                variables: [
                    { name: "i", type: "int", value: 189 },
                    { name: "s", type: "char[189]", value: [] },
                ],
            }),
            "spaceamp's textbook program has room for 189 characters in s, and was about to use s[189]: the view " +
                "stops following here, and the console goes on with spaceamp itself. Back and Restart follow it again.",
        ],
        [
            "a read that filled a char array, after another variable",
            "spaceamp",
            state({
                line: 13,
                beyond: { name: "s", size: 189, index: 188, filled: true },
                variables: [
                    { name: "i", type: "int", value: 0 },
                    { name: "s", type: "char[189]", value: [] },
                ],
            }),
            "line 13 read 188 characters into s, as many as its 189 chars hold with the zero byte that ends them, " +
                "and the line typed goes on: the view stops following here, and the console goes on with spaceamp " +
                "itself, which takes the whole line. Back and Restart follow it again.",
        ],
    ];
    for (const [what, program, at, want] of CASES) test(what, () => assert.equal(status(program, at), want));
    test("the last test in words", () => {
        assert.equal(tested(state({ test: { line: 16, text: "i < count", held: true } })), "i < count is true");
        assert.equal(tested(state({})), null);
    });
});

describe("a step's words, from the facts that the program tells", () => {
    const bytes = (text) => new TextEncoder().encode(text);
    const step = (line, written, changed = []) => ({ line, written, changed });
    const LINES = ["    x = a[0] > 2;", "    while (a[0] < n)", "    } else if (n)"];
    const variables = [
        { name: "a", type: "int[5]", value: [7, 1, 2, 3, null] },
        { name: "n", type: "int", value: 4 },
        { name: "c", type: "char", value: 39 },
    ];
    // what, the state, its steps, the words
    const CASES = [
        [
            "a test on a line of no loop and no if, an element by a number, and its type's char",
            state({ step: 2, line: 3, variables, test: { line: 1, text: "a[0] > 2 && c", held: true } }),
            [step(1, 0), step(3, 0)],
            "Line 1 ran: a[0] > 2 && c, with a[0] 7 and c '\\'' 39, holds. Line 3 runs next.",
        ],
        [
            "an else if's test, and a name that is no variable's",
            state({ step: 2, line: 1, variables, test: { line: 3, text: "n && m", held: false } }),
            [step(3, 0), step(1, 0)],
            "Line 3 ran: n && m, with n 4, does not hold: the if's body is skipped. Line 1 runs next.",
        ],
        [
            "an element indexed by an array's name is not worked out",
            state({ step: 2, line: 1, variables, test: { line: 2, text: "a[a] < n", held: true } }),
            [step(2, 0), step(1, 0)],
            "Line 2 ran: a[a] < n, with n 4, holds: the loop's body runs. Line 1 runs next.",
        ],
        [
            "three elements changed are each said; four, as a span",
            state({ step: 3, line: 2, variables }),
            [
                step(1, 0),
                step(
                    2,
                    0,
                    [0, 1, 2].map((index) => ({ name: "a", index, value: index })),
                ),
                step(
                    2,
                    0,
                    [0, 1, 2, 3].map((index) => ({ name: "a", index, value: index + 1 })),
                ),
            ],
            "Line 2 ran: a[0] to a[3] now hold 1, 2, 3, 4. Line 2 runs next.",
        ],
        [
            "a scalar and an array's elements changed in one step, each said apart",
            state({ step: 2, line: 2, variables }),
            [
                step(1, 0),
                step(2, 0, [
                    { name: "n", index: null, value: 4 },
                    ...[0, 1, 2, 3].map((index) => ({ name: "a", index, value: index + 1 })),
                    { name: "c", index: null, value: 39 },
                ]),
            ],
            "Line 1 ran: n is now 4; a[0] to a[3] now hold 1, 2, 3, 4; c is now '\\'' 39. Line 2 runs next.",
        ],
        [
            "three elements changed",
            state({ step: 2, line: 2, variables }),
            [
                step(1, 0),
                step(
                    2,
                    0,
                    [0, 1, 2].map((index) => ({ name: "a", index, value: index })),
                ),
            ],
            "Line 1 ran: a[0] is now 0; a[1] is now 1; a[2] is now 2. Line 2 runs next.",
        ],
        [
            "what it wrote, as C writes it in a string, and a read that waits",
            state({ step: 2, line: 2, waiting: true, variables, output: bytes('a\t"\\\x01é\n') }),
            [step(1, 0), step(2, 9)],
            'Line 1 ran: it wrote "a\\t\\"\\\\\\x01é\\n". Line 2 runs next, and waits for input.',
        ],
        [
            "an index past the array's end",
            state({
                step: 2,
                line: 2,
                ended: true,
                variables,
                beyond: { name: "a", index: 5, size: 5, filled: false },
            }),
            [step(1, 0), step(2, 0)],
            "Line 1 ran. Findkey's textbook program has room for 5 numbers in a, and was about to use a[5]: " +
                "the view stops following here, and the console goes on with findkey itself. Back and Restart " +
                "follow it again.",
        ],
    ];
    for (const [what, now, steps, words] of CASES) {
        test(what, () => assert.equal(stepWords("findkey", now, steps, LINES), words));
    }
});
