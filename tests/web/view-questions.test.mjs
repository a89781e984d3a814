// The questions of Ask me first (web/view-questions.js), with no page:
// which a step asks, from a table of the states before and after it, and
// which answers are right.
import assert from "node:assert/strict";
import { describe, test } from "node:test";

import { isRight, questionFor, verdict } from "../../web/view-questions.js";

const state = (step, line, variables, fields = {}) => ({
    step,
    line,
    waiting: false,
    ended: false,
    variables,
    ...fields,
});
const int = (name, value) => ({ name, type: "int", value });

describe("the question that a step asks", () => {
    const CASES = [
        // what, before, next, the question's words, answer, its type and what it tells (null: none)
        [
            "a value that changes",
            state(2, 8, [int("count", null)]),
            state(3, 9, [int("count", 5)]),
            ["What will count hold after line 8?", 5, "int", "count is 5"],
        ],
        [
            "the first value that changes, of two",
            state(2, 8, [int("i", 0), int("found", 0)]),
            state(3, 9, [int("i", 1), int("found", -1)]),
            ["What will i hold after line 8?", 1, "int", "i is 1"],
        ],
        [
            "a variable declared with a value",
            state(2, 8, []),
            state(3, 9, [int("i", 0)]),
            ["What will i hold after line 8?", 0, "int", "i is 0"],
        ],
        [
            "a slot of an array",
            state(5, 12, [{ name: "a", type: "int[50]", value: [7, null] }]),
            state(6, 13, [{ name: "a", type: "int[50]", value: [7, 45] }]),
            ["What will a[1] hold after line 12?", 45, "int", "a[1] is 45"],
        ],
        [
            "a char slot, told as C writes it",
            state(5, 12, [{ name: "s", type: "char[189]", value: [120, null] }]),
            state(6, 13, [{ name: "s", type: "char[189]", value: [120, 10] }]),
            ["What will s[1] hold after line 12?", 10, "char", "s[1] is \\n"],
        ],
        [
            "an array as it was, then a value that changes",
            state(5, 12, [{ name: "a", type: "int[50]", value: [7, null] }, int("i", 0)]),
            state(6, 13, [{ name: "a", type: "int[50]", value: [7, null] }, int("i", 1)]),
            ["What will i hold after line 12?", 1, "int", "i is 1"],
        ],
        [
            "an array declared with nothing set, then a value that changes",
            state(5, 12, [int("i", 0)]),
            state(6, 13, [{ name: "a", type: "int[50]", value: [null, null] }, int("i", 1)]),
            ["What will i hold after line 12?", 1, "int", "i is 1"],
        ],
        [
            "a jump to another line",
            state(7, 22, [int("i", 1)]),
            state(8, 26, [int("i", 1)]),
            ["Which line runs after line 22?", 26, "line", "line 26 runs next"],
        ],
        [
            "to the end, nothing changed",
            state(8, 33, [int("i", 1)]),
            state(9, null, [int("i", 1)], { ended: true }),
            null,
        ],
        ["the next line, nothing changed", state(7, 22, [int("i", 1)]), state(8, 23, [int("i", 1)]), null],
        ["a value that goes to not set", state(7, 22, [int("i", 1)]), state(8, 23, [int("i", null)]), null],
        [
            "from a read that waits",
            state(7, 9, [int("count", null)], { waiting: true }),
            state(8, 10, [int("count", 3)]),
            null,
        ],
        ["to a read that waits", state(7, 8, [int("i", 0)]), state(8, 9, [int("i", 1)], { waiting: true }), null],
        ["from the end", state(9, null, [], { ended: true }), state(9, null, [], { ended: true }), null],
        ["no step taken", state(7, 8, [int("i", 0)]), state(7, 8, [int("i", 1)]), null],
    ];
    for (const [what, before, next, want] of CASES) {
        test(what, () => {
            const question = questionFor(before, next);
            assert.deepEqual(question && [question.words, question.right, question.type, question.told], want);
        });
    }
});

describe("whether an answer is right", () => {
    const count = { words: "", right: 5, type: "int", told: "count is 5" };
    const letter = { words: "", right: 99, type: "char", told: "c is 'c' 99" };
    const line = { words: "", right: 26, type: "line", told: "line 26 runs next" };
    const CASES = [
        // what, question, answer, right
        ["the number", count, "5", true],
        ["with blanks around it", count, " 5 ", true],
        ["another number", count, "6", false],
        ["nothing", count, "", false],
        ["blanks alone", count, "  ", false],
        ["a char as its code", letter, "99", true],
        ["a char as its character", letter, "c", true],
        ["a char in quotes", letter, "'c'", true],
        ["another character", letter, "d", false],
        ["an escape in quotes", { ...letter, right: 10 }, "'\\n'", true],
        ["an escape, its quotes inside it", { ...letter, right: 10 }, "\\'n'", false],
        ["an escape, a quote inside it", { ...letter, right: 10 }, "'\\'n", false],
        ["a character for an int", { ...count, right: 99 }, "c", false],
        ["a line", line, "26", true],
    ];
    for (const [what, question, answer, right] of CASES)
        test(what, () => assert.equal(isRight(question, answer), right));
    test("the verdict's words", () => {
        assert.equal(verdict(count, "5"), "Right: count is 5.");
        assert.equal(verdict(count, "4"), "Not quite: count is 5.");
        assert.equal(verdict(count, null), "Not answered: count is 5.");
    });
});
