// What the page keeps of a flood and of a long insertion: within its
// bounds, the output's count and CRC-32 those of all of it.
//
// Relies on: driver.mjs, opened by page.test.mjs, which runs this.
import assert from "node:assert/strict";
import { test } from "node:test";
import { crc32 } from "node:zlib";

import { BOUND as INPUT } from "../../../web/line-discipline.js";
import { KEPT } from "../../../web/output-record.js";
import { CHARACTERS, LINES } from "../../../web/transcript.js";
import { page, waitFor, stdout, start, flood, ELEMENT } from "./driver.mjs";

export default function () {
    test("what the page keeps of a flood and of a long insertion stays within its bound", async () => {
        await flood();
        await page.waitFor(() => window.dialogues.output().total > 2 << 20);
        await page.ctrl("KeyC");
        await waitFor("ended");
        const { total, crc32: digest } = await page.evaluate(() => window.dialogues.output());
        const kept = await page.evaluate(() => window.dialogues.kept());
        assert.ok(kept.output <= KEPT, `${kept.output} bytes of output kept`);
        const prompt = ELEMENT;
        const all = Buffer.from(
            ("enter the size 2000000000\n" + prompt.repeat(Math.ceil(total / prompt.length)))
                .replace("2000000000\n", "")
                .slice(0, total),
            "latin1",
        );
        assert.equal(digest, crc32(all), "the CRC-32 of all the output");
        assert.deepEqual(await stdout(), all.subarray(total - kept.output), "the last bytes");

        const shown = await page.evaluate(() => document.getElementById("transcript").textContent);
        assert.ok(
            shown.split("\n").length <= LINES + 1 && shown.length <= CHARACTERS,
            `the transcript keeps ${shown.split("\n").length} lines, ${shown.length} characters`,
        );

        // The input's bound is in the UTF-8 bytes that the program reads:
        // the characters that would take it past the bound are refused,
        // whatever their width; a newline still fits.
        for (const [c, width] of [
            ["x", 1],
            ["\u00e9", 2],
            ["\u20ac", 3],
            ["\u{1F600}", 4],
        ]) {
            const taken = Math.floor((INPUT - 1) / width);
            await start("spaceamp");
            await waitFor("reading");
            await page.insertText(c.repeat(taken + 1000));
            await page.waitFor(() => window.dialogues.text().includes("[input full: 1,000 characters refused]"));
            assert.equal((await page.evaluate(() => window.dialogues.kept())).input, taken * width, `input kept, ${c}`);
            await page.press("Enter");
            await waitFor("ended");
            assert.equal(
                (await page.evaluate(() => window.dialogues.output())).total,
                "enter the string\n".length + 2 * taken * width + "original string is \nnew string is \n".length,
                c,
            );
        }
    });
}
