// Any input tried in the view of the program, within the console's
// bounds: a line typed at a read gone back to, the lines typed ahead, the
// view opened on a dialogue under way, Stop and Run again, a paste over
// the input's bound and one of 20,001 lines, Back and Step across the
// hand-over to the console program again and again, a dialogue too long
// for a link, and the last of two quick fragments while the view's code
// loads.
//
// Relies on: driver.mjs, opened by page.test.mjs, which runs this.
import assert from "node:assert/strict";
import { after, describe, test } from "node:test";

import {
    DESKTOP,
    F,
    cannot,
    page,
    paste,
    settled,
    start,
    step,
    stdout,
    text,
    told,
    view,
    waitFor,
    withOwnServer,
} from "./driver.mjs";

const valueOf = (state, name) => state.variables.find((variable) => variable.name === name).value;
const go = (hash) => page.evaluate((fragment) => (location.hash = fragment), hash);

// Types `line` into the field that has the focus, and Enter.
async function typeLine(line) {
    await page.type(line);
    await page.press("Enter");
}

async function openView() {
    await page.click("#show-view");
    await page.waitFor(() => window.dialogues.view() !== null);
}

// Starts `program`, opens the view on it from its first statement, and,
// where `read`, steps it to its first read.
async function opened(program, read = true) {
    await start(program);
    await waitFor("reading");
    await openView();
    if (read) await step(100000);
}

async function closeView() {
    if ((await view()) === null) return;
    await page.click("#show-view");
    await page.waitFor(() => window.dialogues.view() === null);
}

export default function () {
    describe("any input tried in the view", () => {
        after(async () => {
            await closeView();
            await page.viewport(...DESKTOP);
        });

        test("Back across the count's read and a new count typed there: the dialogue goes on from it", async () => {
            await go("#findkey:3/7/45/9/@27");
            await page.waitFor(() => window.dialogues.view()?.ended === true);
            const back = await step(-23);
            assert.deepEqual([back.step, back.line, back.given], [4, 14, 4]);
            await page.evaluate(() => document.getElementById("field").focus());
            await typeLine("2");
            await settled(1);
            const now = await view();
            assert.deepEqual([now.step, valueOf(now, "count")], [5, 2], "count 2, the lines after it dropped");
            for (const line of ["7", "45"]) {
                const { waiting, given } = await step(100000);
                assert.equal(waiting, true);
                await typeLine(line);
                await settled(given + 1);
            }
            const end = await step(100000);
            assert.equal(end.ended, true);
            assert.equal(
                Buffer.from(end.output).toString("latin1"),
                "enter the size enter the element in array\nenter the element in array\nelement 45 found at 2 position",
            );
            const link = new URL(await page.evaluate(() => window.dialogues.link()));
            assert.equal(link.hash, `#findkey:2/7/45/@${end.step}`);
            await closeView();
        });

        test("lines typed ahead are kept, and read in order as the program gets to its reads", async () => {
            await opened("findkey", false);
            assert.equal((await view()).step, 1);
            await typeLine("3");
            await typeLine("7");
            assert.equal((await view()).said, "2 lines typed are kept until the program reads them.");
            const state = await step(100000);
            assert.deepEqual([state.waiting, state.given, valueOf(state, "count")], [true, 2, 3]);
            assert.equal(valueOf(state, "a")[0], 7);
            assert.equal(await text(), "enter the size 3\nenter the element in array\n7\nenter the element in array");
            await closeView();
        });

        test("the view opened on a dialogue under way follows its lines to where the console program is", async () => {
            await start("findkey");
            await waitFor("reading");
            await typeLine("3");
            await waitFor("reading");
            await typeLine("7");
            await page.waitFor(() => window.dialogues.text().split("\n").length === 4);
            await openView();
            await page.waitFor(() => window.dialogues.view()?.given === 2 && !window.dialogues.view().busy);
            const state = await view();
            assert.deepEqual([state.waiting, state.line, valueOf(state, "count")], [true, 17, 3]);
            await closeView();
        });

        test("Stop stops the program that the view follows, and Run again starts it with new input", async () => {
            await opened("findkey");
            await page.click("#stop");
            await page.waitFor(() => window.dialogues.view().told.includes("stopped by Ctrl-C"));
            assert.equal(await page.evaluate(() => document.getElementById("again").hidden), false);
            await page.click("#again");
            await page.waitFor(() => window.dialogues.view()?.step === 1);
            assert.equal((await step(100000)).waiting, true, "it runs, and waits for input");
            assert.equal(await page.evaluate(() => document.getElementById("again").hidden), true);
            await closeView();
        });

        test("a paste over the input's bound is refused once, on a line of its own", async () => {
            await opened("spaceamp");
            await paste("x".repeat(70_000));
            await page.waitFor(() => window.dialogues.text().includes("[input full"));
            const shown = await page.evaluate(() => window.dialogues.text());
            assert.equal(shown.split("[input full").length, 2, shown.slice(-200));
            assert.match(shown, /\n\[input full: 4,465 characters refused\]\n/);
            assert.equal(await page.evaluate(() => document.getElementById("field").value.length), 65_535);
            await closeView();
        });

        test("a paste of 20,001 lines: its lines reach the program in order, past the hand-over", async () => {
            await opened("findkey");
            await paste(`20000\n${"1\n".repeat(19_999)}45\n`);
            await page.press(F(8));
            await page.waitFor(() => window.dialogues.view()?.beyond !== null);
            await waitFor("ended");
            assert.match((await stdout()).toString("latin1"), /element 45 found at 20000 position$/);
            assert.ok(!(await page.evaluate(() => window.dialogues.text(true))).includes("[input full"));
            await closeView();
        });

        test("after the hand-over, the address keeps the dialogue, and the status says which program has the console", async () => {
            await go(`#findkey:2147483647/${"1/".repeat(51)}@999999999`);
            await page.waitFor(() => window.dialogues.view()?.beyond !== null);
            await waitFor("reading"); // (the console program waits for more)
            assert.equal(
                await told(),
                "findkey itself has the console: the view stopped following its textbook program.",
            );
            await page.waitFor(() => location.hash.startsWith("#findkey:2147483647/1/1/"));
            await closeView();
        });

        test("Back and Step across the hand-over, again and again: the console's text stays as long", async () => {
            await go(`#findkey:51/${"1/".repeat(50)}45/@999999999`);
            await page.waitFor(() => window.dialogues.view()?.beyond !== null);
            await waitFor("ended");
            const length = async () => (await page.evaluate(() => window.dialogues.text(true))).length;
            const first = await length();
            for (let round = 0; round < 10; round++) {
                const back = await step(-1);
                assert.equal(back.beyond, null, `round ${round}: followed again`);
                await step(1);
                await page.waitFor(() => window.dialogues.view()?.beyond !== null);
                await waitFor("ended");
                assert.equal(await length(), first, `round ${round}`);
            }
            await closeView();
        });

        test("Copy link says why it makes none for a dialogue too long for a link", async () => {
            await opened("findkey", false);
            for (let given = 0; given < 3; given++) {
                await step(100000);
                await paste(`${"1".repeat(30_000)}\n`);
                await settled(given + 1);
            }
            assert.equal(await page.evaluate(() => window.dialogues.link()), null);
            assert.equal(await told(), "This dialogue's input is too long to share as a link.");
            await closeView();
        });

        test("of two fragments while the view's code loads, the last wins", { skip: cannot.served }, () =>
            withOwnServer(
                (name) => name.endsWith("/view.js"),
                async (own, release) => {
                    await page.goto(own.base);
                    await waitFor("reading");
                    await go("#findkey:3/7/45/9/@12");
                    await go("#spaceamp:a+b/");
                    await page.waitFor(() => window.dialogues.text().startsWith("enter the string\na b"));
                    release();
                    await page.waitFor(() => document.getElementById("show-view").getAttribute("aria-controls"));
                    await waitFor("ended");
                    assert.equal(await view(), null, "no view opens");
                    assert.equal(await page.evaluate(() => location.hash), "#spaceamp:a+b/");
                },
            ),
        );
    });
}
