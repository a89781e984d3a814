// The console's dialogues: the console tests' rows typed as a person types
// them, a run again below the last, a line edited before Enter, and Ctrl-C.
//
// Relies on: driver.mjs, opened by page.test.mjs, which runs this.
import assert from "node:assert/strict";
import { describe, test } from "node:test";

import {
    CASES,
    page,
    waitFor,
    stdout,
    text,
    told,
    start,
    converse,
    check,
    flood,
    exitStatus,
    screenshot,
} from "./driver.mjs";

export default function () {
    test("opens on findkey, its first prompt shown", async () => {
        assert.equal(await text(), "enter the size");
        assert.equal((await stdout()).toString("latin1"), "enter the size ");
    });

    describe("the console's dialogues", () => {
        for (const row of CASES) test(`${row.program}: ${row.name}`, () => check(row));
    });

    test("a finished dialogue, and the same program run again", async () => {
        await start("findkey");
        await converse({ program: "findkey", input: "3\n7\n45\n9\n", output: null });
        // What a screen reader reads.
        assert.match(
            await page.evaluate(() => document.getElementById("transcript").textContent),
            /element 45 found at 2 position$/,
        );
        await screenshot("");
        await page.click("#again");
        await waitFor("reading");
        assert.equal(await text(), "enter the size");
        assert.match(
            await page.evaluate(() => window.dialogues.text(true)),
            /enter the element in array\n9\nelement 45 found at 2 position\n\[findkey ended with exit status 0\]\nenter the size$/,
            "the run before stays above, with how it ended",
        );
        await page.type("1");
        await page.press("Enter");
        await waitFor("reading");
        await page.type("45");
        await page.press("Enter");
        await waitFor("ended");
        assert.equal(await text(), "enter the size 1\nenter the element in array\n45\nelement 45 found at 1 position");
        assert.equal(await exitStatus(), "0");
        // Picked again, the program is told of as running at once, not as
        // ended until the screen has caught up.
        assert.deepEqual(
            await page.evaluate(() => {
                document.querySelector('[data-program="findkey"]').click();
                return [document.body.dataset.state, document.getElementById("status").textContent];
            }),
            ["running", "findkey is running."],
        );
        await waitFor("reading");
    });

    test("Backspace edits the line before Enter sends it", async () => {
        await start("spaceamp");
        await waitFor("reading");
        await page.type("a b!");
        await page.press("Backspace");
        await page.type(" c");
        await page.press("Enter");
        await waitFor("ended");
        assert.equal(
            (await stdout()).toString("latin1"),
            "enter the string\noriginal string is a b c\nnew string is a&b&c\n",
        );
        assert.equal(await text(), "enter the string\na b c\noriginal string is a b c\nnew string is a&b&c");
    });

    test("Ctrl-C stops a program that waits", async () => {
        await start("findkey");
        await waitFor("reading");
        await page.type("12");
        await page.ctrl("KeyC");
        await waitFor("ended");
        assert.equal(await exitStatus(), "stopped");
        assert.equal(await text(), "enter the size 12^C");
        assert.match(await told(), /stopped by Ctrl-C/);
    });

    test("Ctrl-C stops a program that writes without end", async () => {
        await flood();
        await page.ctrl("KeyC");
        await waitFor("ended");
        assert.equal(await exitStatus(), "stopped");
    });

    test("another program picked while one writes without end has the screen to itself", async () => {
        await flood();
        await start("charsum");
        await waitFor("ended");
        assert.equal(await text(), " sum= 99");
        assert.equal(await exitStatus(), "0");
    });
}
