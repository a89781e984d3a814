// The view as a lesson: the line of steps and its keys, a line of the
// dialogue or a variable's change taken to its step, each step in words
// on request; an exercise made with the view's own controls, its link,
// and a learner's answers to it scored, right the first time; a link
// that asks what its step cannot tell; and all of it with no violation
// that axe-core finds, at a phone's width.
//
// Relies on: driver.mjs, opened by page.test.mjs, which runs this.
import assert from "node:assert/strict";
import { after, describe, test } from "node:test";

import { DESKTOP, base, page, screenshot, untilAsked, violations, view } from "./driver.mjs";

const go = (hash) => page.evaluate((fragment) => (location.hash = fragment), hash);
const focus = (selector) => page.evaluate((s) => document.querySelector(s).focus(), selector);

// findkey 3, 7, 45, 9, followed to its end (27 steps).
const DIALOGUE = "#findkey:3/7/45/9/";
// (A step past its end stops there: each call sets another fragment,
// which the page follows again.)
let ends = 0;
async function atEnd() {
    await go(`${DIALOGUE}@${27 + ends++}`);
    await page.waitFor(() => window.dialogues.view()?.ended === true);
}

// The console's pieces of the dialogue that the view shows, with the
// step that each goes to.
const pieces = () =>
    page.evaluate(() =>
        [...document.querySelectorAll("#console [data-step]")].map((p) => [p.textContent, p.dataset.step]),
    );

// What each piece of findkey's dialogue goes to: the pause after the
// statement that wrote it, or read it.
const WROTE = [
    ["enter the size ", "4"],
    ["3\n", "5"],
    ["enter the element in array\n", "7"],
    ["7\n", "8"],
    ["enter the element in array\n", "10"],
    ["45\n", "11"],
    ["enter the element in array\n", "13"],
    ["9\n", "14"],
    ["element 45 found at 2 position", "26"],
];

// The exercise that the tests make: three questions of findkey 3, 7, 45, 9.
const ASKED = {
    program: "findkey",
    input: "3\n7\n45\n9\n",
    ask: [
        { step: 5, what: { variable: "count" } },
        { step: 9, what: "line", note: "Look at the loop's test." },
        { step: 12, what: "output" },
    ],
    pass: 2,
};

export default function () {
    describe("the view as a lesson", () => {
        after(async () => {
            if ((await view()) !== null) await page.click("#show-view");
            await page.viewport(...DESKTOP);
        });

        test("the line of steps: Home, End and each arrow give the step that the view shows", async () => {
            await atEnd();
            await focus("#view .slider");
            for (const [key, step] of [
                ["Home", 1],
                ["ArrowRight", 2],
                ["ArrowUp", 3],
                ["End", 27],
                ["ArrowLeft", 26],
                ["ArrowDown", 25],
            ]) {
                await page.press(key);
                await page.waitFor((n) => window.dialogues.view().step === n && !window.dialogues.view().busy, step);
                const state = await view();
                assert.equal(state.step, step, key);
                assert.deepEqual(state.slider, {
                    value: step,
                    max: 27,
                    text: `step ${step} of 27, ${state.line === null ? "the end" : `line ${state.line}`}`,
                });
            }
            assert.deepEqual(await violations(), [], "the line of steps");
        });

        test("each line of the dialogue goes to the step that wrote it or read it, by a click or the keys", async () => {
            await atEnd();
            assert.deepEqual(await pieces(), WROTE);
            // (Last first: the dialogue shows as it stood at the step, and
            // the pieces before it stay.)
            for (const [text, step] of [...WROTE].reverse()) {
                await page.evaluate(
                    (t, s) =>
                        [...document.querySelectorAll(`#console [data-step="${s}"]`)]
                            .find((p) => p.textContent === t)
                            .click(),
                    text,
                    step,
                );
                await page.waitFor((n) => window.dialogues.view().step === n, Number(step));
                assert.deepEqual((await pieces()).at(-1), [text, step]);
            }
            // By the keys: the last piece has the Tab stop, the arrows move
            // among them, and Enter goes to its step.
            await atEnd();
            const last = await page.evaluate(() =>
                [...document.querySelectorAll("#console [data-step]")].map((p) => p.tabIndex),
            );
            assert.deepEqual(last, [...WROTE.map(() => -1).slice(1), 0]);
            await focus('#console [data-step][tabindex="0"]');
            await page.press("ArrowUp");
            await page.press("ArrowUp");
            await page.press("Enter");
            await page.waitFor(() => window.dialogues.view().step === 13);
            assert.deepEqual((await pieces()).at(-1), ["enter the element in array\n", "13"]);
        });

        test("a variable's last change goes to its step; its earlier values show with theirs", async () => {
            await go(`${DIALOGUE}@12`);
            await page.waitFor(() => window.dialogues.view()?.step === 12);
            const buttons = await page.evaluate(() =>
                [...document.querySelectorAll("#view .when button")].map((b) => b.getAttribute("aria-label")),
            );
            assert.deepEqual(buttons, [
                "a last changed at step 11",
                "count last changed at step 5",
                "found last changed at step 3",
                "i last changed at step 12",
            ]);
            await page.click('#view .when button[data-step="5"]');
            await page.waitFor(() => window.dialogues.view().step === 5);
            await page.click("#view .earlier summary");
            await page.waitFor(() => document.querySelector("#view .earlier li") !== null);
            const earlier = () =>
                page.evaluate(() => [...document.querySelectorAll("#view .earlier li")].map((li) => li.textContent));
            assert.deepEqual(await earlier(), ["count: 5 at step 2, 3 at step 5", "found: -1 at step 3"]);
            await go(`${DIALOGUE}@27`);
            await page.waitFor(() => window.dialogues.view()?.step === 27);
            assert.deepEqual((await earlier())[0], "a: [0] 7 at step 8, [1] 45 at step 11, [2] 9 at step 14");
            await page.click('#view .earlier button[data-step="8"]');
            await page.waitFor(() => window.dialogues.view().step === 8);
            await page.click("#view .earlier summary");
        });

        test("each step in words, shown on request and said as the step is", async () => {
            await go(`${DIALOGUE}@22`);
            await page.waitFor(() => window.dialogues.view()?.step === 22);
            const words =
                "Line 22 ran: a[i] == key, with i 1, a[1] 45 and key 45, holds: the if's body runs. Line 23 runs next.";
            const shown = () => page.evaluate(() => document.querySelector("#view .words").checkVisibility());
            assert.equal(await shown(), false, "not shown before it is asked for");
            assert.deepEqual([(await view()).words, (await view()).said], [words, words]);
            await page.click("#view-words");
            assert.equal(await shown(), true);
            await page.click("#view-words");
        });

        test("an exercise made with the view's controls is the link that the page's hook gives", async () => {
            const made = await page.evaluate((asked) => window.dialogues.exerciseLink(asked), ASKED);
            assert.equal(
                made,
                new URL(
                    "#findkey:3/7/45/9/&ask=5,value,count&ask=9,line&ask=12,output&note=9,Look+at+the+loop's+test.&pass=2",
                    base,
                ).href,
            );
            await go(`${DIALOGUE}@5`);
            await page.waitFor(() => window.dialogues.view()?.step === 5);
            await page.click("#view .maker summary");
            await page.waitFor(() => document.getElementById("maker-what") !== null); // (its script loads)
            for (const [step, what, note] of [
                [5, "=count", ""],
                [9, "line", "Look at the loop's test."],
                [12, "output", ""],
            ]) {
                while ((await view()).step < step) await page.evaluate(() => window.dialogues.step(1));
                assert.equal((await view()).step, step);
                await page.evaluate(
                    (w, t) => {
                        const select = document.getElementById("maker-what");
                        select.value = w;
                        select.dispatchEvent(new Event("change"));
                        document.getElementById("maker-note").value = t;
                    },
                    what,
                    note,
                );
                await page.click("#view .maker p > button");
            }
            await page.evaluate(() => {
                const pass = document.getElementById("maker-pass");
                pass.value = "2";
            });
            assert.deepEqual(
                await page.evaluate(() =>
                    [...document.querySelectorAll("#view .maker .asks li")].map((li) => li.textContent),
                ),
                [
                    "Step 5, line 15: what count will hold Remove",
                    "Step 9, line 16: which line runs next (note: Look at the loop's test.) Remove",
                    "Step 12, line 16: what the line writes Remove",
                ],
            );
            assert.deepEqual(await violations(), [], "the exercise being made");
            // (What is copied is caught as it is copied: no engine lets a
            // page read the clipboard unasked.)
            await page.evaluate(() => {
                const clipboard = { writeText: async (copied) => void (window.copied = copied) };
                Object.defineProperty(navigator, "clipboard", { value: clipboard, configurable: true });
                [...document.querySelectorAll("#view .maker .shares button")]
                    .find((b) => b.textContent === "Copy exercise link")
                    .click();
            });
            await page.waitFor(() => document.getElementById("status").textContent === "Exercise link copied.");
            assert.equal(await page.evaluate(() => window.copied), made);
            await page.click("#view .maker summary");
        });

        test("an exercise answered right, wrong and right: 2 of 3 right the first time, and the summary says so", async () => {
            const made = await page.evaluate((asked) => window.dialogues.exerciseLink(asked), ASKED);
            await go(new URL(made).hash);
            await page.waitFor(
                () => window.dialogues.view()?.exercise !== null && window.dialogues.view()?.exercise !== undefined,
            );
            assert.deepEqual((await view()).exercise, { asked: 0, right: 0, of: 3, done: false });
            const questions = [];
            for (const answer of ["3", "26", "enter the element in array"]) {
                // (Step until the question shows; the view goes no further.)
                const state = await untilAsked();
                questions.push([state.step, state.question, state.said]);
                assert.equal(
                    await page.evaluate(() => document.activeElement.id),
                    "view-answer",
                    "the answer's field has the focus",
                );
                await page.type(answer);
                await page.press("Enter");
                await page.waitFor((n) => window.dialogues.view().exercise.asked === n, questions.length);
                questions.at(-1).push((await view()).verdict);
            }
            assert.deepEqual(questions, [
                [5, "What will count hold after line 15?", "What will count hold after line 15?", "Right: count is 3."],
                [
                    9,
                    "Which line runs after line 16?",
                    "Which line runs after line 16? Look at the loop's test.",
                    "Not quite: line 17 runs next.",
                ],
                [
                    12,
                    "What will line 16 write?",
                    "What will line 16 write?",
                    'Right: line 16 writes "enter the element in array\\n".',
                ],
            ]);
            const state = await view();
            assert.deepEqual(state.exercise, { asked: 3, right: 2, of: 3, done: true });
            assert.match(
                state.said,
                /The exercise is done: 2 of 3 right the first time; the pass mark is 2: passed\.$/,
            );
            assert.equal(
                state.summary,
                [
                    "An exercise on findkey, with the input 3, 7, 45, 9.",
                    '1. Step 5: What will count hold after line 15? Answered "3", right.',
                    '2. Step 9: Which line runs after line 16? Answered "26", not right: line 17 runs next.',
                    '3. Step 12: What will line 16 write? Answered "enter the element in array", right.',
                    "Score: 2 of 3 right the first time; the pass mark is 2: passed.",
                    "",
                ].join("\n"),
            );
            await screenshot("-exercise-done");
            assert.deepEqual(await violations(), [], "the exercise done");
        });

        test("at a phone's width, a question is asked and answered with the sheet in view", async () => {
            await page.viewport(320, 568);
            const made = await page.evaluate((asked) => window.dialogues.exerciseLink(asked), ASKED);
            await go(new URL(made).hash.replace("pass=2", "pass=1"));
            await page.waitFor(() => window.dialogues.view()?.exercise?.of === 3);
            await page.click("#view [aria-keyshortcuts=F8]"); // (Continue, as a thumb presses it, stops at the first question)
            await page.waitFor(() => window.dialogues.view().question !== null);
            const seen = await page.evaluate(() =>
                ["#view .question label", "#view-answer", "#view .slider"].map((s) => {
                    const { top, bottom, left, right } = document.querySelector(s).getBoundingClientRect();
                    return top >= 0 && left >= 0 && bottom <= innerHeight && right <= innerWidth;
                }),
            );
            assert.deepEqual(seen, [true, true, true]);
            await screenshot("-exercise-320x568");
            assert.equal((await view()).step, 5);
            await page.type("3");
            await page.press("Enter");
            await page.waitFor(() => window.dialogues.view().exercise.asked === 1);
            assert.deepEqual((await view()).exercise, { asked: 1, right: 1, of: 3, done: false });
            await page.viewport(...DESKTOP);
        });

        test("a link that asks after the program's end says so, and counts it asked", async () => {
            await go("#findkey:3/7/45/9/&ask=5,value,count&ask=40,line&pass=1");
            await page.waitFor(() => window.dialogues.view()?.exercise?.of === 2);
            await untilAsked();
            await page.type("3");
            await page.press("Enter");
            const state = await untilAsked(true);
            assert.deepEqual([state.step, state.exercise], [27, { asked: 2, right: 1, of: 2, done: true }]);
            assert.equal(state.verdict, "This exercise cannot ask at step 40: the program ends at step 27.");
            assert.match(state.summary, /^2\. This exercise cannot ask at step 40: the program ends at step 27\.$/m);
            assert.match(
                state.said,
                /The exercise is done: 1 of 2 right the first time; the pass mark is 1: passed\.$/,
            );
        });

        test("a link that asks what its step cannot tell says so, and counts it asked", async () => {
            await go("#findkey:3/7/45/9/&ask=4,output&pass=0");
            await page.waitFor(() => window.dialogues.view()?.exercise?.of === 1);
            await untilAsked(true);
            assert.equal(
                (await view()).verdict,
                "This exercise cannot ask at step 4: line 14 writes nothing at step 4 (line 14).",
            );
        });
    });
}
