// Where things stand: the line being typed on the prompt's line, a phone's
// first screen, text zoomed, a phone's width held either way, and every way
// a phone or a desktop puts text in.
//
// Relies on: driver.mjs, opened by page.test.mjs, which runs this.
import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";

import { FRAME } from "../serve.mjs";
import {
    cannot,
    CASES,
    DESKTOP,
    PHONE,
    page,
    base,
    server,
    waitFor,
    stdout,
    text,
    told,
    start,
    check,
    paste,
    screenshot,
    layout,
    focused,
} from "./driver.mjs";

export default function () {
    test("text zoomed to 200 % at 640 px wide wraps, and nothing scrolls sideways", async () => {
        await page.viewport(640, 800);
        try {
            await page.evaluate(() => (document.documentElement.style.fontSize = "200%"));
            await start("spaceamp");
            await waitFor("reading");
            const long = "a line longer than the console is wide at this size of text";
            await page.type(long);
            await page.press("Enter");
            await waitFor("ended");
            const at = await layout();
            const where = JSON.stringify(at);
            assert.ok(at.pageWidth <= at.width, `the page scrolls sideways: ${where}`);
            assert.ok(at.textWidth <= at.inner, `the console scrolls sideways: ${where}`);
            assert.ok(at.field.right <= at.box.right, `the field is wider than the console: ${where}`);
        } finally {
            await page.evaluate(() => (document.documentElement.style.fontSize = ""));
            await page.viewport(...DESKTOP);
        }
    });

    // Where the field stands beside the transcript's last character that
    // is not a newline: on its line box and to its right, or on a line
    // below, at the start of the console's line.
    const fieldAfterText = () =>
        page.evaluate(() => {
            const log = document.getElementById("transcript");
            const walker = document.createTreeWalker(log, NodeFilter.SHOW_TEXT);
            let last = null;
            for (let node; (node = walker.nextNode());) if (node.data.replace(/\n+$/, "") !== "") last = node;
            const end = last.data.replace(/\n+$/, "").length;
            const range = document.createRange();
            range.setStart(last, end - 1);
            range.setEnd(last, end);
            const character = [...range.getClientRects()].at(-1);
            const field = document.getElementById("field").getBoundingClientRect();
            const box = document.getElementById("console");
            const start =
                box.getBoundingClientRect().left + box.clientLeft + parseFloat(getComputedStyle(box).paddingLeft);
            const middle = (field.top + field.bottom) / 2;
            return {
                sameLine: middle > character.top && middle < character.bottom,
                toTheRight: field.left >= character.right - 1,
                below: field.top >= character.bottom - 1,
                atStart: Math.abs(field.left - start) < 1,
                where: JSON.stringify({ character, field, start }),
            };
        });

    describe("the line being typed stands where a console puts it", () => {
        const SIZES = [
            // name, width and height, the text's zoom
            ["the desktop", DESKTOP, ""],
            ["375 px wide", PHONE, ""],
            ["320 px wide", [320, 568], ""],
            ["text zoomed to 200 % at 640 px wide", [640, 800], "200%"],
        ];
        for (const [name, size, zoom] of SIZES) {
            test(`${name}: right after a prompt that ends without a newline, on the next line after one that ends its line`, async () => {
                await page.viewport(...size, size[0] < 400);
                try {
                    await page.evaluate((z) => (document.documentElement.style.fontSize = z), zoom);
                    await start("findkey");
                    await waitFor("reading");
                    let at = await fieldAfterText();
                    assert.ok(at.sameLine && at.toTheRight, `after "enter the size ": ${at.where}`);
                    await page.type("2");
                    at = await fieldAfterText();
                    assert.ok(at.sameLine && at.toTheRight, `typing: ${at.where}`);
                    await page.press("Enter");
                    await waitFor("reading");
                    at = await fieldAfterText();
                    assert.ok(at.below && at.atStart, `after "enter the element in array\\n": ${at.where}`);
                    await page.ctrl("KeyC");
                    await waitFor("ended");
                } finally {
                    await page.evaluate(() => (document.documentElement.style.fontSize = ""));
                    await page.viewport(...DESKTOP);
                }
            });
        }

        test("a line of its own when too little of the prompt's line is left", async () => {
            await start("spaceamp");
            await waitFor("reading");
            await page.type("x".repeat(200));
            await page.ctrl("KeyD"); // handed over without a newline: the line goes on
            await page.waitFor(
                () => window.dialogues.text().endsWith("x") && document.body.dataset.state === "reading",
            );
            // What is left of the line after the last x, against the room the field needs.
            const { left, room } = await page.evaluate(() => {
                const box = document.getElementById("console");
                const field = document.getElementById("field").getBoundingClientRect();
                const inner =
                    box.getBoundingClientRect().right - box.clientLeft - parseFloat(getComputedStyle(box).paddingRight);
                return { left: inner - field.left, room: 8 * parseFloat(getComputedStyle(box).fontSize) * 0.6 };
            });
            const at = await fieldAfterText();
            if (at.sameLine) assert.ok(left >= room, `the field squeezed into ${left} px: ${at.where}`);
            else assert.ok(at.below && at.atStart, at.where);
            await page.ctrl("KeyC");
            await waitFor("ended");
        });
    });

    describe("a phone's first screen holds the console, the status and the run's buttons", () => {
        const OPENED = [
            // the address's fragment, what the status says
            ["#findkey", /^findkey is running\.$/],
            ["#spaceamp", /^spaceamp is running\.$/],
            ["#findkey:3/7/4", /^This link could not be read/],
        ];
        for (const size of [PHONE, [360, 640]]) {
            for (const [fragment, said] of OPENED) {
                test(`${size.join(" x ")}, opened on ${fragment}`, async () => {
                    await page.viewport(...size, true);
                    try {
                        // (Away first, for the page to open anew: a page of the tests' server that is not the page.)
                        await page.goto(new URL(FRAME, server.base).href);
                        await page.goto(base + fragment);
                        await waitFor("reading");
                        assert.match(await told(), said);
                        const at = await layout();
                        const where = JSON.stringify(at);
                        assert.ok(
                            at.status.bottom <= at.height && at.below.bottom <= at.height,
                            `below the fold: ${where}`,
                        );
                        assert.ok(at.lines >= 8, `the console holds ${at.lines} lines: ${where}`);
                        assert.ok(at.pageWidth <= at.width, `the page scrolls sideways: ${where}`);
                    } finally {
                        await page.goto(base);
                        await page.viewport(...DESKTOP);
                        await waitFor("reading");
                    }
                });
            }
        }
    });

    describe("at a phone's width", () => {
        before(async () => {
            await page.viewport(...PHONE, true);
            await page.waitFor((width) => document.getElementById("console").clientWidth < width, PHONE[0]);
        });
        after(() => page.viewport(...DESKTOP));

        test("the console's lines wrap inside it, upright and turned, at 320 px too; nothing scrolls sideways", async () => {
            for (const [width, height] of [PHONE, [PHONE[1], PHONE[0]], [320, 568], PHONE]) {
                await page.viewport(width, height, true);
                await page.waitFor(() => new Promise((resolve) => requestAnimationFrame(() => resolve(true))));
                await start("spaceamp");
                await waitFor("reading");
                const long = "a line longer than the phone is wide, which wraps as at a console";
                await page.type(long);
                const typing = await layout();
                await page.press("Enter");
                await waitFor("ended");
                assert.equal(
                    await text(),
                    `enter the string\n${long}\noriginal string is ${long}\n` +
                        `new string is ${long.replaceAll(" ", "&")}`,
                    `${width} x ${height}`,
                );
                for (const at of [typing, await layout()]) {
                    const where = `${width} x ${height}: ${JSON.stringify(at)}`;
                    assert.equal(at.width, width, where);
                    assert.ok(at.pageWidth <= at.width, `the page scrolls sideways at ${where}`);
                    assert.ok(at.textWidth <= at.inner, `the console scrolls sideways at ${where}`);
                    assert.ok(
                        at.field.left >= at.box.left && at.field.right <= at.box.right,
                        `the field is wider than the console at ${where}`,
                    );
                    assert.ok(
                        at.below.bottom - at.box.top <= at.height,
                        `the console and the buttons under it do not fit in the height at ${where}`,
                    );
                }
            }
        });

        test(
            "a tap on the console brings up the keyboard; the buttons keep it up",
            { skip: cannot.touch },
            async () => {
                await start("findkey");
                await waitFor("reading");
                await page.evaluate(() => document.activeElement.blur());
                await page.tap("#console");
                assert.equal(await focused(), "field", "the field has the focus");
                await page.type("45");
                await page.tap("#eof");
                await waitFor("reading");
                assert.equal(await focused(), "field", "the field keeps the focus");
                const at = await layout();
                assert.ok(
                    at.field.top >= at.box.top && at.field.bottom <= at.box.bottom && at.field.bottom <= at.height,
                    `the reply line is out of view: ${JSON.stringify(at)}`,
                );
                await page.tap("#stop");
                await waitFor("ended");
                assert.equal(await text(), "enter the size 45^C");
            },
        );

        // Every way that a phone or a desktop puts text in, each between typed
        // keys: the text reaches spaceamp once and in order, and the console
        // echoes it as it was put in. (A composition here ends in an
        // insertion, as a phone's keyboard ends a word.)
        const WAYS = [
            ["keys", false, "typed", (text) => page.type(text)],
            ["an insertion (a suggestion, dictation)", false, "world", (text) => page.insertText(text)],
            ["an insertion from the emoji pad", false, "\u{1F44B}\u00e9", (text) => page.insertText(text)],
            [
                "a composition ended by an insertion",
                cannot.composition,
                "world",
                (text) => page.compose(["w", "wo", "wor"], text),
            ],
            ["a paste", cannot.paste, "pasted words", paste],
        ];
        for (const [way, skip, words, put] of WAYS) {
            test(`text put in by ${way} is read once, as typed`, { skip }, async () => {
                await start("spaceamp");
                await waitFor("reading");
                await page.type("one ");
                await put(words);
                // The next key once the words show, as a person types it.
                await page.waitFor((w) => window.dialogues.text().endsWith(w), words);
                await page.type(" two");
                await page.press("Enter");
                await waitFor("ended");
                const line = `one ${words} two`;
                assert.equal(
                    (await stdout()).toString("utf8"),
                    `enter the string\noriginal string is ${line}\nnew string is ${line.replaceAll(" ", "&")}\n`,
                );
                assert.equal(
                    await text(),
                    `enter the string\n${line}\noriginal string is ${line}\n` +
                        `new string is ${line.replaceAll(" ", "&")}`,
                );
            });
        }

        test("a finished dialogue, for the record", async () => {
            await check(CASES.find((row) => row.program === "spaceamp" && row.name === "spaces between words"));
            await screenshot("-phone");
        });
    });
}
