// The view at a glance: at every step of findkey given 3, 7, 45 and 9 and
// of spaceamp given "x y z", with Ask me first and without, at each size
// of window and of frame that a learner's screen may be, what a step is
// followed by is inside the window and uncovered (the element at its
// centre is itself, or inside it), with nothing scrolled by the learner:
// the line about to run and two lines on either side, each scalar's
// value, the slots that the step reads and the first it changed, with
// their index, the last test, the console's last line and its field, the
// question asked and its field, and the step buttons.
// Screenshots of each size, at a step with a slot marked, are saved.
//
// Relies on: driver.mjs, opened by page.test.mjs, which runs this.
import assert from "node:assert/strict";
import { after, describe, test } from "node:test";

import { ASK, DESKTOP, STRING, base, options, page, screenshot, view, waitFor } from "./driver.mjs";

// What is not at a glance, in words: [] where all is.
const unseen = () =>
    page.evaluate(() => {
        const problems = [];
        const [width, height] = [window.innerWidth, window.innerHeight];
        const named = (node) =>
            node ? `${node.tagName.toLowerCase()}${node.id ? `#${node.id}` : ""}.${node.className}` : "nothing";
        // (`within`: an element that may be what a point on it hits, which
        // paints behind it.)
        const seen = (what, node, rect = node.getBoundingClientRect(), within = node) => {
            const { left, top, right, bottom } = rect;
            if (right - left === 0 && bottom - top === 0) return problems.push(`${what}: not shown`);
            if (left < -0.5 || top < -0.5 || right > width + 0.5 || bottom > height + 0.5)
                return problems.push(`${what}: at ${[left, top, right, bottom].map(Math.round)}`);
            const hit = document.elementFromPoint((left + right) / 2, (top + bottom) / 2);
            if (hit !== within && !node.contains(hit)) problems.push(`${what}: under ${named(hit)}`);
        };
        const view = document.getElementById("view");
        const current = view.querySelector('.source [aria-current="step"]');
        if (current !== null) {
            const lines = [...current.parentElement.children];
            const at = lines.indexOf(current);
            for (const li of lines.slice(Math.max(0, at - 2), at + 3)) seen(`line ${lines.indexOf(li) + 1}`, li);
        }
        for (const row of view.querySelectorAll(".variables > .scalar")) seen(row.textContent, row);
        // (Of the slots that a step changed, the first: a read may change
        // a row of them.)
        for (const boxes of view.querySelectorAll(".boxes")) {
            const slots = [...boxes.querySelectorAll("li:is(.compared, .matched)")];
            const changed = boxes.querySelector("li.changed");
            for (const slot of changed && !slots.includes(changed) ? [...slots, changed] : slots) {
                seen(`slot ${slot.textContent}`, slot);
                seen(`the index of slot ${slot.textContent}`, slot.querySelector(".index"));
            }
        }
        const tested = view.querySelector(".tested");
        if (tested.textContent !== "") seen("the last test", tested);
        for (const button of view.querySelectorAll(".controls button")) seen(button.textContent, button);
        const question = view.querySelector(".question");
        if (!question.hidden) for (const part of question.children) seen(`the question's ${named(part)}`, part);
        // The console's last line: the field's, and the line above it, where
        // the text ends with a newline after what was written on it.
        const walker = document.createTreeWalker(document.getElementById("transcript"), NodeFilter.SHOW_TEXT);
        let [last, after] = [null, ""];
        for (let node = walker.nextNode(); node !== null; node = walker.nextNode()) {
            if (/\S/.test(node.data)) [last, after] = [node, node.data.slice(node.data.trimEnd().length)];
            else after += node.data;
        }
        if (last !== null && after.split("\n").length <= 2) {
            const range = document.createRange();
            const end = last.data.trimEnd().length;
            range.setStart(last, end - 1);
            range.setEnd(last, end);
            const rects = range.getClientRects();
            const box = document.getElementById("console");
            seen("the console's last line", last.parentElement, rects[rects.length - 1], box);
        }
        seen("the console's field", document.getElementById("field"));
        if (document.documentElement.scrollWidth > width) problems.push("the page scrolls sideways");
        return problems;
    });

// The sizes: a window's, a frame's (embed.html), and what an on-screen
// keyboard leaves of a phone's screen.
const SIZES = [
    ["page", 1280, 800],
    ["page", 1000, 700],
    ["page", 375, 740],
    ["page", 360, 640],
    ["page", 320, 568],
    ["page", 320, 300],
    ["embed", 600, 760],
    ["embed", 320, 400],
];
const DIALOGUES = [
    ["findkey", ["3", "7", "45", "9"], ASK],
    ["spaceamp", ["x y z"], STRING],
];

export default function () {
    describe("the view at a glance", () => {
        after(async () => {
            if ((await view()) !== null) await page.click("#show-view");
            await page.goto(base);
            await page.viewport(...DESKTOP);
        });

        for (const [which, width, height] of SIZES) {
            const where = `${which === "embed" ? "a frame of " : ""}${width}×${height}`;
            const skip = which === "embed" && options.file ? "the page in one file has no embed.html" : false;
            test(`at ${where}, every step of findkey and of spaceamp, asked first and not`, { skip }, async () => {
                const address = which === "embed" ? new URL("embed.html", base).href : base.replace(/#.*/, "");
                const here = await page.evaluate(() => location.href.replace(/#.*/, ""));
                if (here !== address) await page.goto(address);
                await page.viewport(width, height, width < 400);
                for (const [program, lines, prompt] of DIALOGUES) {
                    // (A new fragment, in the page that is open: no new page.)
                    await page.evaluate((name) => (location.hash = `#${name}`), program);
                    await page.waitFor((want) => window.dialogues.text().startsWith(want), prompt.trimEnd());
                    for (const asking of [false, true]) await walk(program, [...lines], asking, `${where}, ${program}`);
                }
            });
        }
    });
}

// Opens the view on `program` and steps it to its end, typing `lines` at
// its reads, with Ask me first ticked where `asking` (each question
// answered, wrongly), checking at each step that all is at a glance.
async function walk(program, lines, asking, where) {
    await waitFor("reading", "ended");
    await page.click("#show-view");
    await page.waitFor((name) => window.dialogues.view()?.program === name, program);
    if ((await view()).step !== 1) {
        // (The view follows the dialogue so far: new input starts it afresh.)
        await page.click("#view [aria-keyshortcuts='Control+Shift+F8']");
        await page.click("#view .restart button:last-child");
        await page.waitFor(() => window.dialogues.view().step === 1 && window.dialogues.view().given === 0);
    }
    const ask = await page.evaluate(() => document.getElementById("view-ask").checked);
    // (Ticked as the page's own click does it: what is checked here is what
    // shows at a glance at each step. A press on it by a pointer is the view
    // suite's; here, at 320×300 on a loaded machine, WebKit's driver has
    // found the press aimed above the sheet intercepted by it.)
    if (ask !== asking) await page.evaluate(() => document.getElementById("view-ask").click());
    const mode = `${where}${asking ? ", asked first" : ""}`;
    let shot = false;
    for (let n = 0; n < 500; n++) {
        const state = await view();
        const problems = await unseen();
        if (problems.length !== 0) await screenshot(`-glance-failed-${mode.replace(/\W+/g, "-")}`);
        assert.deepEqual(problems, [], `${mode}, step ${state.step} (line ${state.line})`);
        if (!shot && (await page.evaluate(() => document.querySelector("#view .boxes .compared") !== null))) {
            shot = true;
            await screenshot(`-glance-${program}-${where.replace(/\D+/g, "x")}${asking ? "-asked" : ""}`);
        }
        if (state.ended) break;
        if (state.waiting) {
            const given = state.given;
            assert.equal(await page.evaluate(() => document.activeElement.id), "field", `${mode}, step ${state.step}`);
            await page.type(lines.shift());
            await page.press("Enter");
            await page.waitFor((n) => window.dialogues.view()?.given === n + 1 && !window.dialogues.view().busy, given);
        } else if (asking) {
            await page.click("#view [aria-keyshortcuts=F10]");
            await page.waitFor(
                ({ step, waiting }) => {
                    const now = window.dialogues.view();
                    return now.question !== null || now.step !== step || now.waiting !== waiting;
                },
                { step: state.step, waiting: state.waiting },
            );
            if ((await view()).question === null) continue;
            const asked = await unseen();
            if (asked.length !== 0) await screenshot(`-glance-failed-${mode.replace(/\W+/g, "-")}-asked`);
            assert.deepEqual(asked, [], `${mode}, asked before step ${state.step + 1}`);
            await page.type("0");
            await page.press("Enter");
            await page.waitFor(() => window.dialogues.view().question === null);
        } else {
            await page.evaluate(() => window.dialogues.step(1));
        }
    }
    await page.click("#show-view");
    await page.waitFor(() => window.dialogues.view() === null);
}
