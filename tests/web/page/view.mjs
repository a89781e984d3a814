// The view of the program beside its dialogue: opened by its button, each
// program's dialogue typed at its reads and stepped to its end writes
// what the console program writes, and the console shows the dialogue;
// findkey's lines and values at its steps, the transcript as it stood
// at a step gone back to, Back then Step, the keys, Ask me first, the
// source shown as the file is, what the live region says, the console
// program run again with the lines typed once the view closes, and no
// accessibility violation at the desktop's size and at 320 px.
//
// Relies on: driver.mjs, opened by page.test.mjs, which runs this.
import assert from "node:assert/strict";
import { readFile } from "node:fs/promises";
import path from "node:path";
import { after, describe, test } from "node:test";

import {
    CASES,
    DESKTOP,
    F,
    settled,
    step,
    view,
    here,
    latin1,
    page,
    screenText,
    screenshot,
    start,
    stdout,
    text,
    violations,
    typeLine,
    waitFor,
} from "./driver.mjs";

// Opens the view on `program`, picked first.
async function open(program) {
    await start(program);
    await waitFor("reading", "ended");
    await page.click("#show-view");
    await page.waitFor((name) => window.dialogues.view()?.program === name, program);
    assert.deepEqual(
        await page.evaluate(() => {
            const toggle = document.getElementById("show-view");
            return [toggle.ariaExpanded, toggle.textContent];
        }),
        ["true", "Hide the program"],
    );
}

async function close() {
    await page.click("#show-view");
    await page.waitFor(() => window.dialogues.view() === null);
    assert.equal(await page.evaluate(() => document.getElementById("show-view").textContent), "Show the program");
}

// Steps the program to its end, typing the row's input a line at each
// read that waits (Ctrl-D where a line has no newline, and at the end of
// input); gives the dialogue as a console shows it.
async function converse(row) {
    const lines = row.input.match(/[^\n]*\n|[^\n]+$/g) ?? [];
    let given = 0;
    let transcript = "";
    let shown = 0;
    for (;;) {
        const state = await step(100000);
        if (state.ended) break;
        assert.ok(state.waiting, "stops only where it waits");
        const out = Buffer.from(state.output);
        transcript += out.subarray(shown).toString("latin1");
        shown = out.length;
        const line = lines.shift();
        if (line === undefined) await page.ctrl("KeyD");
        else transcript += await typeLine(line);
        await settled(++given);
    }
    const state = await view();
    return transcript + Buffer.from(state.output).subarray(shown).toString("latin1");
}

// A variable as the table writes it: a number, an array up to its last
// slot given ("?" for one never given).
const described = ({ name, value }) => {
    if (!Array.isArray(value)) return `${name}=${value ?? "?"}`;
    const given = value.slice(0, value.findLastIndex((v) => v !== null) + 1);
    return `${name}=[${given.map((v) => v ?? "?").join(",")}]`;
};
const describe_ = (state) =>
    [state.line ?? "-", ...(state.waiting ? ["waiting"] : []), ...state.variables.map(described)].join(" ");

const ROWS = [
    ["findkey", "the key second of three"],
    ["spaceamp", "spaces between words"],
    ["evenloop", "empty input"],
    ["charsum", "empty input"],
].map(([program, name]) => CASES.find((row) => row.program === program && row.name === name));

// findkey given 3, 7, 45 and 9: the step, then the line about to run and
// the values, the console's text at that step, and the line that marks a
// slot of a as read by the line about to run.
const FINDKEY = [
    [1, "8 a=[]", "", null],
    [4, "14 a=[] count=5 found=-1 key=? i=?", "enter the size", null],
    [5, "15 a=[] count=3 found=-1 key=? i=?", "enter the size 3", null],
    [8, "15 a=[7] count=3 found=-1 key=? i=0", "enter the size 3\nenter the element in array\n7", null],
    [
        13,
        "17 a=[7,45] count=3 found=-1 key=? i=2",
        "enter the size 3\nenter the element in array\n7\nenter the element in array\n45\nenter the element in array",
        2,
    ],
    [20, "21 a=[7,45,9] count=3 found=-1 key=45 i=1", null, null],
    [21, "22 a=[7,45,9] count=3 found=-1 key=45 i=1", null, 1],
    [23, "24 a=[7,45,9] count=3 found=0 key=45 i=1", null, null],
    [27, "- a=[7,45,9] count=3 found=0 key=45 i=1", null, null],
];

export default function () {
    describe("the view of the program", () => {
        after(async () => {
            if ((await view()) !== null) await close();
            await page.viewport(...DESKTOP);
        });

        for (const row of ROWS) {
            test(`${row.program}: ${row.name}, typed in the view and stepped to its end`, async () => {
                await open(row.program);
                const transcript = await converse(row);
                const state = await view();
                assert.equal(latin1(row.output).toString("latin1"), Buffer.from(state.output).toString("latin1"));
                assert.equal(state.status, row.status);
                assert.equal(state.told, `ended with exit status ${row.status}`);
                assert.equal(await text(), screenText(transcript), "the console's text");
                const file = await readFile(path.join(here, "..", "..", "textbook", `${row.program}.c`), "utf8");
                assert.equal(state.source, file, "the source shown is the file");
                // Closed, the console program runs again with the lines typed.
                await close();
                await waitFor("ended");
                assert.equal((await stdout()).toString("latin1"), row.output, "the console program, run again");
                // The line between the two starts a line of its own.
                const note = `[${row.program}'s textbook program was followed in the view]`;
                const all = await page.evaluate(() => window.dialogues.text(true));
                assert.ok(all.includes(`${screenText(transcript).trimEnd()}\n${note}\n`), all);
            });
        }

        test("findkey's lines and values at its steps, and the dialogue as it stood at each", async () => {
            await open("findkey");
            await converse(ROWS[0]);
            let at = (await view()).step;
            assert.equal(at, 27);
            for (const [wanted, line, shown, compared] of FINDKEY.toReversed()) {
                const state = await step(wanted - at);
                at = state.step;
                assert.equal(at, wanted);
                assert.equal(describe_(state), line, `step ${wanted}`);
                if (shown !== null) assert.equal(await text(), shown, `the console's text at step ${wanted}`);
                assert.equal(
                    await page.evaluate(
                        () => document.querySelector("#view .compared")?.title.match(/\[(\d+)\]/)[1] ?? null,
                    ),
                    compared === null ? null : String(compared),
                    `the slot read at step ${wanted}`,
                );
                if (state.line !== null) assert.equal(state.current, state.source.split("\n")[state.line - 1]);
            }
            await close();
        });

        test("Back then Step gives the same state, across a read too", async () => {
            await open("findkey");
            await converse(ROWS[0]);
            await step(-22); // step 5, after the count was read
            for (const count of [1, 3, 1]) {
                const before = await view();
                const screen = await text();
                await step(-count);
                assert.notEqual((await view()).step, before.step);
                const again = await step(count);
                for (const key of ["step", "line", "waiting", "variables", "output", "told"]) {
                    assert.deepEqual(again[key], before[key], key);
                }
                assert.equal(await text(), screen, "the console's text");
                await step(1);
            }
            await close();
        });

        test("the keys step, and the live region says the line and what changed", async () => {
            await open("findkey");
            await page.press(F(10));
            await page.waitFor(() => window.dialogues.view().step === 2);
            assert.equal((await view()).said, "Line 8 ran: count is now 5. Line 9 runs next.");
            await page.press(F(8)); // on to the read
            await page.waitFor(() => window.dialogues.view().waiting);
            assert.equal((await view()).told, "line 14: waits for input");
            await page.type("3");
            await page.press("Enter");
            await settled(1);
            assert.equal((await view()).step, 5, "the read done, the view stops at the statement after it");
            assert.match((await view()).said, /^Line 14 ran: count is now 3\. Line 15 runs next\./);
            await page.ctrl(F(10), "Shift");
            await page.waitFor(() => window.dialogues.view().step === 4);
            assert.equal(await text(), "enter the size", "back before the read, the line is not yet typed");
            // Restart offers the same input or new.
            await page.click("#view [aria-keyshortcuts='Control+Shift+F8']");
            assert.equal(await page.evaluate(() => document.activeElement.textContent), "With the same input");
            await page.click("#view .restart button");
            await page.waitFor(() => window.dialogues.view().step === 1);
            assert.equal((await step(100000)).step, 7, "the same input, read again: on to the next read");
            await page.click("#view [aria-keyshortcuts='Control+Shift+F8']");
            await page.click("#view .restart button:last-child");
            await page.waitFor(() => window.dialogues.view().given === 0);
            const fresh = await step(100000);
            assert.deepEqual([fresh.step, fresh.waiting], [4, true], "new input: the first read waits");
            assert.equal(await text(), "enter the size", "the console's text is the new dialogue's");
            await close();
        });

        test("a step that writes nothing leaves the console's text as it was drawn; a line typed draws it anew", async () => {
            await open("findkey");
            await step(3); // (past the prompt's printf)
            const mark = () =>
                page.evaluate(() => {
                    // (The view's text is in the run's part, the transcript's last.)
                    const shown = document
                        .getElementById("transcript")
                        .lastElementChild.querySelectorAll("span.output");
                    const marked = [...shown].filter((node) => node.dataset.drawn === "before").length;
                    for (const node of shown) node.dataset.drawn = "before";
                    return [shown.length, marked];
                });
            assert.deepEqual(await mark(), [1, 0], "the prompt, drawn");
            await step(1); // (to the read, which waits)
            assert.equal((await view()).waiting, true);
            assert.deepEqual(await mark(), [1, 1], "drawn once, and kept");
            await page.type("3");
            await page.press("Enter");
            await settled(1);
            assert.deepEqual(await mark(), [1, 0], "drawn anew, with the line typed");
            assert.equal(await text(), "enter the size 3");
            await close();
        });

        test("a test's result is shown and said: evenloop's odd test, findkey's match", async () => {
            await open("evenloop");
            await step(1);
            const state = await step(1);
            assert.deepEqual([state.line, state.test], [12, { line: 10, text: "i % 2 == 1", held: false }]);
            assert.equal(
                state.said,
                "Line 10 ran: i % 2 == 1, with i 2, does not hold: the if's body is skipped. Line 12 runs next.",
            );
            const tested = () => page.evaluate(() => document.querySelector("#view .tested").textContent);
            assert.equal(await tested(), "The last test, on line 10: i % 2 == 1 is false.");
            // Its second pass: the odd test holds at 3, and the break is next.
            await page.evaluate(() => (location.hash = "#evenloop:@32"));
            await page.waitFor(() => window.dialogues.view()?.step === 32);
            assert.deepEqual((await view()).line, 17);
            assert.equal(await tested(), "The last test, on line 16: i % 2 == 1 is true.");
            // findkey, as a[1] == key has held: its slot is marked.
            await page.evaluate(() => (location.hash = "#findkey:3/7/45/9/@22"));
            await page.waitFor(() => window.dialogues.view()?.step === 22);
            const marked = await page.evaluate(() =>
                [...document.querySelectorAll("#view .boxes .matched")].map((li) => li.title),
            );
            assert.deepEqual(marked, ["a[1]: a[i] == key held on line 22"]);
            await close();
        });

        // findkey's view opened, Ask me first ticked and Step pressed: the
        // first question asked.
        const stepButton = "#view [aria-keyshortcuts=F10]";
        const askedFirst = async () => {
            await open("findkey");
            await page.click("#view-ask");
            await page.click(stepButton);
            await page.waitFor(() => window.dialogues.view().question !== null);
        };

        test("Ask me first asks what a step will do, says whether the answer was right, then shows it", async () => {
            await askedFirst();
            let state = await view();
            assert.equal(state.question, "What will count hold after line 8?");
            assert.equal(state.step, 1, "the step is not shown before the answer");
            await page.type("5");
            await page.press("Enter");
            await page.waitFor(() => window.dialogues.view().step === 2);
            state = await view();
            assert.equal(state.verdict, "Right: count is 5.");
            assert.match(state.said, /^Right: count is 5\. Line 8 ran: count is now 5\. Line 9 runs next\./);
            await page.click(stepButton);
            await page.waitFor(() => window.dialogues.view().question !== null);
            await page.click("#view-answer");
            await page.type("0");
            await page.press("Enter");
            await page.waitFor(() => window.dialogues.view().step === 3);
            assert.equal((await view()).verdict, "Not quite: found is -1.");
            // A jump to another line than the next, at findkey's step 18
            // (line 22, a[0] is 7, not the key): which line runs.
            await page.evaluate(() => (location.hash = "#findkey:3/7/45/9/@18"));
            await page.waitFor(() => window.dialogues.view()?.step === 18);
            if (!(await page.evaluate(() => document.getElementById("view-ask").checked)))
                await page.click("#view-ask");
            await page.click(stepButton);
            await page.waitFor(() => window.dialogues.view().question !== null);
            assert.equal((await view()).question, "Which line runs after line 22?");
            await page.click("#view-answer");
            await page.type("26");
            await page.press("Enter");
            await page.waitFor(() => window.dialogues.view().step === 19);
            assert.equal((await view()).verdict, "Right: line 26 runs next.");
            assert.deepEqual(await violations(), [], "with a verdict shown");
            await page.click("#view-ask");
            await close();
        });

        test("Ask me first: an empty answer asks again, and a verdict shows only on the step that asked", async () => {
            await askedFirst();
            await page.click("#view-answer");
            await page.press("Enter");
            await page.waitFor(() => window.dialogues.view().said.startsWith("No answer yet."));
            let state = await view();
            assert.deepEqual(
                [state.question, state.step, state.verdict],
                ["What will count hold after line 8?", 1, ""],
                "asked again, the step not shown",
            );
            await page.type("5");
            await page.press("Enter");
            await page.waitFor(() => window.dialogues.view().step === 2);
            assert.equal((await view()).verdict, "Right: count is 5.");
            // A step that asks nothing: no verdict beside it.
            await page.click("#view-ask");
            await page.click(stepButton);
            await page.waitFor(() => window.dialogues.view().step === 3);
            state = await view();
            assert.deepEqual([state.question, state.verdict], [null, ""]);
            await close();
        });

        test("a link opens the view at its step, and Copy link gives the view's step", async () => {
            await page.evaluate(() => (location.hash = "#findkey:3/7/45/9/@12"));
            await page.waitFor(() => window.dialogues.view()?.step === 12);
            assert.equal(describe_(await view()), "16 a=[7,45] count=3 found=-1 key=? i=2");
            assert.equal(
                await text(),
                "enter the size 3\nenter the element in array\n7\nenter the element in array\n45",
            );
            assert.equal(new URL(await page.evaluate(() => window.dialogues.link())).hash, "#findkey:3/7/45/9/@12");
            // The link's last line is typed as the program waits for it.
            const state = await step(100000);
            assert.ok(state.ended);
            assert.match(Buffer.from(state.output).toString("latin1"), /element 45 found at 2 position$/);
            await step(-5);
            assert.equal(new URL(await page.evaluate(() => window.dialogues.link())).hash, "#findkey:3/7/45/9/@22");
            await close();
            await waitFor("ended");
            assert.match((await stdout()).toString("latin1"), /element 45 found at 2 position$/);
        });

        test("where the input needs more room than the textbook program has, the view says so, and the console program goes on", async () => {
            const lines = ["51", ...Array.from({ length: 51 }, (_, i) => String(i))];
            await page.evaluate((hash) => (location.hash = hash), `#findkey:${lines.join("/")}/@100000`);
            await page.waitFor(() => window.dialogues.view()?.ended === true);
            const state = await view();
            assert.deepEqual(state.beyond, { name: "a", index: 50, size: 50, filled: false });
            assert.equal(
                state.told,
                "findkey's textbook program has room for 50 numbers in a, and was about to use a[50]: " +
                    "the view stops following here, and the console goes on with findkey itself. " +
                    "Back and Restart follow it again.",
            );
            assert.equal(
                await page.evaluate(() => document.querySelector("#view [aria-keyshortcuts=F10]").disabled),
                true,
            );
            // The console program has the lines typed, and ends as it would.
            await waitFor("ended");
            const ended = (await stdout()).toString("latin1");
            assert.match(ended, /element 45 found at 46 position$/);
            assert.equal((await view()).beyond?.index, 50, "the view still shows where it stopped");
            // Back follows the textbook program again, a step before.
            const stopped = (await view()).step;
            const back = await step(-1);
            assert.deepEqual([back.step, back.ended, back.beyond], [stopped - 1, false, null]);
            await close();
            await waitFor("ended");
            assert.match((await stdout()).toString("latin1"), /element 45 found at 46 position$/);
        });

        // A phone's screen, and what a phone's keyboard leaves of it (as an
        // engine that resizes the page for its keyboard has it).
        for (const viewport of [
            [320, 568],
            [375, 740],
            [320, 300],
        ]) {
            test(`at ${viewport.join("×")}, the step buttons and the console's field are on screen together`, async () => {
                await page.viewport(...viewport, true);
                await open("findkey");
                await step(100000); // (to the first read)
                await page.click("#field");
                await page.type("3");
                await page.press("Enter");
                await settled(1);
                await step(100000); // (to the second)
                const boxes = await page.evaluate(() => {
                    const box = (node) => {
                        const { left, top, right, bottom } = node.getBoundingClientRect();
                        return { left, top, right, bottom };
                    };
                    return {
                        field: box(document.getElementById("field")),
                        bar: box(document.querySelector("#view .controls")),
                        buttons: [...document.querySelectorAll("#view .controls button")].map(box),
                        width: document.documentElement.scrollWidth,
                        window: [window.innerWidth, window.innerHeight],
                    };
                });
                await screenshot(`-view-${viewport.join("x")}`);
                const [width, height] = boxes.window;
                const within = (b) => b.left >= 0 && b.top >= 0 && b.right <= width + 0.5 && b.bottom <= height + 0.5;
                assert.equal(boxes.buttons.length, 4);
                assert.ok(boxes.buttons.every(within), `the step buttons: ${JSON.stringify(boxes)}`);
                assert.ok(within(boxes.field), `the field: ${JSON.stringify(boxes)}`);
                assert.ok(
                    boxes.field.bottom <= boxes.bar.top,
                    `the field is clear of the bar: ${JSON.stringify(boxes)}`,
                );
                assert.ok(boxes.width <= width, "nothing scrolls sideways");
                await close();
                await page.viewport(...DESKTOP);
            });
        }

        for (const [size, viewport] of [
            ["the desktop's size", DESKTOP],
            ["320 px", [320, 568]],
        ]) {
            test(`no accessibility violation with the view open, at ${size}; nothing scrolls sideways`, async () => {
                await page.viewport(...viewport, viewport[0] < 400);
                await open("spaceamp");
                await step(100000);
                await page.type("a b");
                await page.press("Enter");
                await settled(1);
                await step(3);
                await screenshot(`-view-${viewport[0]}`);
                assert.deepEqual(await violations(), []);
                assert.ok(
                    await page.evaluate(() => document.documentElement.scrollWidth <= window.innerWidth),
                    "nothing scrolls sideways",
                );
                await close();
                await page.viewport(...DESKTOP);
            });
        }
    });
}
