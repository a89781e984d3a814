// What a screen reader is told: the live regions, the accessibility tree,
// and no violation that axe-core finds.
//
// Relies on: driver.mjs, opened by page.test.mjs, which runs this.
import assert from "node:assert/strict";
import { describe, test } from "node:test";

import { cannot, DESKTOP, PHONE, page, waitFor, start, withOwnServer, violations, ELEMENT } from "./driver.mjs";

export default function () {
    // Every change to an element that a screen reader may announce
    // (aria-live, role=status, role=log), in order: which region, and the
    // text added where it is announced (not under aria-hidden, nor in a
    // region whose aria-live is off).
    test("the live regions announce the program's words alone, and its end after its last words", async () => {
        await start("charsum");
        await waitFor("ended");
        await page.evaluate(() => {
            window.announced = [];
            const spoken = (node, root) => {
                for (
                    let at = node instanceof Element ? node : node.parentElement;
                    at && at !== root;
                    at = at.parentElement
                ) {
                    if (at.getAttribute("aria-hidden") === "true") return false;
                }
                return root.getAttribute("aria-live") !== "off";
            };
            const regions = document.querySelectorAll("[aria-live], [role=status], [role=log]");
            for (const region of regions) {
                new MutationObserver((records) => {
                    for (const record of records) {
                        // (Text taken out of a node is not announced: only text put in.)
                        const added =
                            record.type !== "characterData"
                                ? [...record.addedNodes]
                                : record.target.data.length > record.oldValue.length
                                  ? [record.target]
                                  : [];
                        // (White space alone says nothing.)
                        const text = added
                            .filter((node) => spoken(node, region) && node.textContent.trim() !== "")
                            .map((node) => node.textContent)
                            .join("");
                        if (text !== "") window.announced.push([region.id, text]);
                    }
                }).observe(region, {
                    childList: true,
                    subtree: true,
                    characterData: true,
                    characterDataOldValue: true,
                });
            }
        });
        const mark = (line) => page.evaluate((l) => window.announced.push(["typed", l]), line);
        await start("findkey");
        for (const line of ["3", "7", "45", "9"]) {
            await waitFor("reading");
            await mark(line);
            await page.type(line);
            await page.press("Enter");
        }
        await waitFor("ended");
        const prompt = ELEMENT;
        // (What one region says at once or in turn is joined, a line each
        // part; a long text is shortened, so that a failure shows it whole.)
        // A no-break space that makes a prompt asked again differ from the
        // one before, for a screen reader that drops repeats, is not heard.
        const joined = (await page.evaluate(() => window.announced))
            .map(([region, said]) => [region, said.replace(/\u00a0$/, "")])
            .reduce((all, [region, said]) => {
                if (all.at(-1)?.[0] === region) all.at(-1)[1] = `${all.at(-1)[1].replace(/\n$/, "")}\n${said}`;
                else all.push([region, said]);
                return all;
            }, []);
        const short = ([region, said]) => [
            region,
            said.length <= 80 ? said : `${said.slice(0, 40)}…${said.slice(-20)} (${said.split("\n").length} lines)`,
        ];
        assert.deepEqual(joined.map(short), [
            ["said", "findkey is running.\nenter the size "],
            ["typed", "3"],
            ["said", prompt],
            ["typed", "7"],
            ["said", prompt],
            ["typed", "45"],
            ["said", prompt],
            ["typed", "9"],
            ["said", "element 45 found at 2 position\nfindkey ended with exit status 0."],
        ]);
    });

    test(
        "the accessibility tree holds the dialogue in the log, and the prompt on the field",
        { skip: cannot.accessibility },
        async () => {
            await start("findkey");
            await waitFor("reading");
            await page.type("1");
            await page.press("Enter");
            await waitFor("reading");
            // (The description changes only while the field has not the focus.)
            await page.evaluate(() => document.getElementById("stop").focus());
            const tree = await page.accessibilityTree();
            const field = tree.find((node) => node.role === "textbox");
            assert.deepEqual([field.name, field.description], ["Input to findkey", "enter the element in array"]);
            const log = tree.findIndex((node) => node.role === "log");
            assert.ok(log !== -1, "a log");
            const words = tree
                .slice(log + 1, tree.indexOf(field))
                .filter((node) => node.role === "StaticText")
                .map((node) => node.name)
                .join("")
                .replace(/\s+/g, " ");
            assert.ok(words.endsWith("enter the size 1 enter the element in array "), JSON.stringify(words));
            assert.ok(!words.includes("[findkey ended"), "the line between runs is not read: the status told it");
            // The echo is in the log, to be read and copied, but not announced:
            // the log is not live, and the region that is holds the prompts alone.
            assert.equal(
                await page.evaluate(() => document.getElementById("transcript").getAttribute("aria-live")),
                "off",
            );
            const said = await page.evaluate(() =>
                [...document.getElementById("said").children].map((p) => p.textContent),
            );
            assert.ok(
                said.at(-2).endsWith("enter the size ") && said.at(-1) === "enter the element in array\n",
                JSON.stringify(said),
            );
        },
    );

    describe("accessibility: no violation of WCAG 2.1 A and AA that axe-core finds", () => {
        for (const [size, viewport] of [
            ["desktop", DESKTOP],
            ["phone", PHONE],
        ]) {
            test(`loading, waiting for input and ended, at the ${size}'s width`, { skip: cannot.served }, async () => {
                await withOwnServer(null, async (loading, release) => {
                    await page.viewport(...viewport, size === "phone");
                    await page.open(loading.base);
                    await page.waitFor(() => document.body?.dataset.state === "loading");
                    assert.deepEqual(await violations(), [], "loading");
                    release();
                    await waitFor("reading");
                    assert.deepEqual(await violations(), [], "waiting for input");
                    await page.click("#console"); // (a page in a frame has not the keyboard until then)
                    await page.type("0");
                    await page.press("Enter");
                    await waitFor("ended");
                    assert.deepEqual(await violations(), [], "ended");
                });
            });
        }
    });
}
