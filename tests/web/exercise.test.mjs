// An exercise with no page (web/exercise.js): the question that a marked
// step asks of findkey's states as the tracer gives them, or why it
// cannot; whether an answer is right; the score and the summary. The
// programs are the page's own, from the folder that DIALOGUES_PAGE names.
import assert from "node:assert/strict";
import { readFile } from "node:fs/promises";
import path from "node:path";
import { describe, test } from "node:test";

import { isRight, questionOf, score, scoreWords, summary } from "../../web/exercise.js";
import { Tracer } from "../../web/tracer.js";

const page = process.env.DIALOGUES_PAGE;
const findkey = readFile(path.join(page, "programs", "textbook", "findkey.wasm")).then(WebAssembly.compile);

// findkey 3, 7, 45, 9, at the step `at` and the one after it.
async function around(at) {
    const tracer = await Tracer.start(findkey, "3\n7\n45\n9\n");
    await tracer.end();
    await tracer.continue();
    const before = await tracer.to(at);
    const next = await tracer.to(at + 1);
    return [before, next];
}

describe("the question that a marked step asks", () => {
    // ask, the question's words, its right answer and type, what is so; or
    // the words of why it cannot be asked
    const CASES = [
        [{ step: 4, what: { variable: "count" } }, ["What will count hold after line 14?", 3, "int", "count is 3"]],
        [{ step: 10, what: { variable: "a[1]" } }, ["What will a[1] hold after line 17?", 45, "int", "a[1] is 45"]],
        [{ step: 19, what: "line" }, ["Which line runs after line 26?", 21, "line", "line 21 runs next"]],
        [
            { step: 3, what: "output", note: "Look at the printf." },
            ["What will line 13 write?", "enter the size ", "output", 'line 13 writes "enter the size "'],
        ],
        [{ step: 5, what: "output" }, "line 15 writes nothing at step 5 (line 15)"],
        [{ step: 26, what: "line" }, "no line runs after step 26 (line 33): the program ends there"],
        [{ step: 27, what: "line" }, "the program has ended by step 27"],
        [{ step: 4, what: { variable: "key" } }, "key holds no value yet after step 4 (line 14)"],
        [{ step: 4, what: { variable: "n" } }, "the program has no n after step 4 (line 14)"],
        [{ step: 4, what: { variable: "a" } }, "the program has no a after step 4 (line 14)"],
        [{ step: 4, what: { variable: "count[0]" } }, "the program has no count[0] after step 4 (line 14)"],
        [{ step: 4, what: { variable: "a[50]" } }, "the program has no a[50] after step 4 (line 14)"],
    ];
    for (const [ask, want] of CASES) {
        test(`${JSON.stringify(ask.what)} at step ${ask.step}`, async () => {
            const question = questionOf(ask, ...(await around(ask.step)));
            if (typeof want === "string") {
                assert.ok(question instanceof Error);
                assert.equal(question.message, want);
                return;
            }
            const { words, right, type, told, note } = question;
            assert.deepEqual([words, right, type, told], want);
            assert.equal(note, ask.note ?? null);
        });
    }
});

test("an answer right or not: a value, a line, what a line writes", () => {
    const CASES = [
        // the question's right answer and type, answers right, answers not
        [3, "int", ["3", " 3 "], ["03", "three", ""]],
        [97, "char", ["97", "a", "'a'"], ["'b'", "98"]],
        [21, "line", ["21"], ["22"]],
        [
            "enter the element in array\n",
            "output",
            ["enter the element in array", "enter the element in array\\n"],
            ["enter the element in array  ", "Enter the element in array"],
        ],
        ["a\tb", "output", ["a\\tb", "a\tb"], ["a b"]],
    ];
    for (const [right, type, yes, no] of CASES) {
        for (const answer of yes) assert.equal(isRight({ right, type }, answer), true, JSON.stringify(answer));
        for (const answer of no) assert.equal(isRight({ right, type }, answer), false, JSON.stringify(answer));
    }
});

test("the score, in figures and words, and the summary", () => {
    const exercise = {
        ask: [
            { step: 4, what: "line" },
            { step: 9, what: "line" },
            { step: 12, what: "output" },
        ],
        pass: 2,
    };
    const questions = new Map([
        [4, { words: "Which line runs after line 14?", told: "line 15 runs next" }],
        [9, { words: "Which line runs after line 16?", told: "line 17 runs next" }],
        [12, { words: "This exercise cannot ask at step 12: the program ends at step 11.", told: "" }],
    ]);
    const answers = new Map([[4, { answer: "15", right: true }]]);
    assert.deepEqual(score(exercise, answers), { asked: 1, right: 1, of: 3, done: false, passed: false });
    assert.equal(
        summary("findkey", "3", exercise, answers, questions),
        [
            "An exercise on findkey, with the input 3.",
            '1. Step 4: Which line runs after line 14? Answered "15", right.',
            "2. Step 9: not asked yet.",
            "3. Step 12: not asked yet.",
            "Score: 1 of 3 right the first time; the pass mark is 2: not passed.",
            "",
        ].join("\n"),
    );
    answers.set(9, { answer: "16", right: false });
    answers.set(12, { answer: "", right: false });
    assert.deepEqual(score(exercise, answers), { asked: 3, right: 1, of: 3, done: true, passed: false });
    assert.equal(
        summary("findkey", "", exercise, answers, questions).split("\n").slice(0, 4).join("\n"),
        [
            "An exercise on findkey, with the input (none).",
            '1. Step 4: Which line runs after line 14? Answered "15", right.',
            '2. Step 9: Which line runs after line 16? Answered "16", not right: line 17 runs next.',
            "3. This exercise cannot ask at step 12: the program ends at step 11.",
        ].join("\n"),
    );
    answers.set(9, { answer: "17", right: true });
    assert.equal(scoreWords(exercise, answers), "2 of 3 right the first time; the pass mark is 2: passed.");
    assert.equal(
        scoreWords({ ...exercise, pass: 0 }, new Map()),
        "0 of 3 right the first time; the pass mark is 0: passed.",
    );
});
