// The page in another page's frame (embed.html), the frame's page served
// from another origin, as a course page would hold it: at 600×400 and
// 320×400, a typed dialogue, a replayed link, nothing cut and no
// accessibility violation in the frame, and no focus taken from the page
// that holds it; the full page in such a frame, which acts on nothing;
// embed.html in a frame sandboxed without allow-same-origin, which says
// so; and Copy embed code's <iframe>, put into a plain HTML page, shows
// the dialogue that it was copied from.
//
// Relies on: driver.mjs, opened by page.test.mjs, which runs this.
import assert from "node:assert/strict";
import { mkdtemp, rm, writeFile } from "node:fs/promises";
import { tmpdir } from "node:os";
import path from "node:path";
import { after, before, describe, test } from "node:test";

import { serve, stopServer } from "../serve.mjs";
import { base, cannot, page, screenshot, server, stdout, told, typeLine, violations, waitFor } from "./driver.mjs";

// A page of another origin that holds `frame` (an <iframe>'s markup).
const COURSE = (frame) =>
    `<!doctype html><html lang="en"><title>A course page</title><link rel="icon" href="data:,">` +
    `<body style="margin: 0"><h1 style="font-size: 1rem">A course page</h1>${frame}</body></html>`;

// Where each part that shows of the page in the frame is, against the
// frame's size.
const measured = () =>
    page.evaluate(() => {
        const shown = [
            ...document.querySelectorAll("#console, #status, #run button, #dialogue button, #dialogue a"),
        ].filter((node) => node.getClientRects().length !== 0);
        return {
            width: window.innerWidth,
            height: window.innerHeight,
            scrollWidth: document.documentElement.scrollWidth,
            scrollHeight: document.documentElement.scrollHeight,
            parts: shown.map((node) => {
                const { left, top, right, bottom } = node.getBoundingClientRect();
                return { id: node.id || node.textContent, left, top, right, bottom };
            }),
            hidden: ["header", "nav", "#about", ".keys", "#open", "#save"].filter((selector) =>
                [...document.querySelectorAll(selector)].some((node) => node.getClientRects().length !== 0),
            ),
        };
    });

export default function () {
    describe("in another origin's frame (embed.html)", { skip: cannot.served }, () => {
        let folder;
        let course;
        before(async () => {
            folder = await mkdtemp(path.join(tmpdir(), "course-"));
            course = await serve(folder);
        });
        after(async () => {
            await stopServer(course);
            await rm(folder, { recursive: true, force: true });
            await page.goto(base);
            await waitFor("reading");
        });
        // Opens the course page that holds `frame`, and acts in the frame.
        const enter = async (frame) => {
            await writeFile(path.join(folder, "course.html"), COURSE(frame));
            await page.enterFrame(new URL("course.html", course.base).href);
        };

        for (const [width, height] of [
            [600, 400],
            [320, 400],
        ]) {
            test(`at ${width}×${height}: a typed dialogue and a replayed link, nothing cut, no violation`, async (t) => {
                await enter(
                    `<iframe src="${server.base}embed.html#findkey" title="findkey" ` +
                        `width="${width}" height="${height}" style="border: 0"></iframe>`,
                );
                await waitFor("reading");
                if (cannot.frameFocus) t.diagnostic(cannot.frameFocus);
                else {
                    assert.equal(
                        await page.outside(() => document.activeElement.tagName),
                        "BODY",
                        "the framed page took no focus",
                    );
                }
                const at = await measured();
                const where = JSON.stringify(at);
                assert.deepEqual([at.width, at.height], [width, height]);
                assert.deepEqual(at.hidden, [], "no title, no other program, no help");
                assert.ok(at.scrollWidth <= width && at.scrollHeight <= height, `it scrolls: ${where}`);
                for (const part of at.parts) {
                    assert.ok(part.left >= 0 && part.top >= 0 && part.right <= width && part.bottom <= height, where);
                }
                assert.ok(
                    at.parts.some(({ id }) => id === "full-page"),
                    "the link to the full page",
                );
                assert.deepEqual(await violations(), [], "waiting for input");
                // Typed, once the frame has the focus (a person clicks in it).
                await page.click("#console");
                for (const line of ["3\n", "7\n", "45\n", "9\n"]) {
                    await waitFor("reading");
                    await typeLine(line);
                }
                await waitFor("ended");
                assert.match((await stdout()).toString("latin1"), /element 45 found at 2 position$/);
                await page.waitFor(() => new Promise((resolve) => requestAnimationFrame(() => resolve(true))));
                const end = await page.evaluate(() => {
                    const box = document.getElementById("console");
                    return [box.scrollHeight - box.scrollTop - box.clientHeight, box.clientHeight];
                });
                assert.ok(end[0] < 1, `the console's end in view, with Run again under it: ${end}`);
                await screenshot(`-embed-${width}x${height}`);
                assert.deepEqual(await violations(), [], "ended");
                // A link's dialogue, given again.
                await page.evaluate(() => (location.hash = "#spaceamp:a+b/"));
                await page.waitFor(() => document.getElementById("status").textContent.startsWith("spaceamp ended"));
                assert.equal(
                    (await stdout()).toString("latin1"),
                    "enter the string\noriginal string is a b\nnew string is a&b\n",
                );
                assert.equal(
                    await page.evaluate(() => document.getElementById("full-page").href),
                    `${server.base}#spaceamp:a+b/`,
                    "the full page, at the same dialogue",
                );
            });
        }

        test("the full page in another origin's frame acts on nothing, and offers itself in a tab of its own", async () => {
            await enter(
                `<iframe src="${server.base}#spaceamp:a+b/" title="the page" width="600" height="400"></iframe>`,
            );
            await page.waitFor(() => document.getElementById("framed") !== null);
            const seen = await page.evaluate(() => {
                const own = document.querySelector("#framed a");
                return {
                    notice: document.getElementById("framed").textContent,
                    link: [own.href, own.target],
                    hidden: document.querySelector("main").hidden,
                    buttons: [...document.querySelectorAll("button")].filter((b) => b.getClientRects().length !== 0)
                        .length,
                    state: document.body.dataset.state,
                    transcript: window.dialogues.text(true),
                };
            });
            assert.deepEqual(seen, {
                notice: "This page does nothing in a frame of another site. Open it in a tab of its own.",
                link: [`${server.base}#spaceamp:a+b/`, "_blank"],
                hidden: true,
                buttons: 0,
                state: "loading",
                transcript: "",
            });
        });

        test("embed.html in a frame sandboxed without allow-same-origin says what the frame needs", async () => {
            const errors = page.errors?.length ?? 0;
            await enter(
                `<iframe sandbox="allow-scripts" src="${server.base}embed.html#findkey" title="findkey" ` +
                    `width="600" height="400"></iframe>`,
            );
            await page.waitFor(() => document.getElementById("status").textContent.startsWith("The page cannot"));
            assert.equal(
                await told(),
                "The page cannot run in this frame: its sandbox attribute needs allow-same-origin as well as " +
                    "allow-scripts, for the page to load its own scripts.",
            );
            // (The browser's console tells of the modules that it refused: no error of the page's.)
            (page.errors ?? []).splice(errors).forEach((error) => assert.match(error, /CORS|Failed to load|module/i));
        });

        test("Copy embed code's <iframe>, in a plain HTML page, shows the dialogue it was copied from", async () => {
            await page.goto(`${base}#findkey:3/7/45/9/`);
            await waitFor("ended");
            const code = await page.evaluate(() => window.dialogues.embedCode());
            assert.match(
                code,
                /^<iframe src="[^"]+" title="findkey, [^"]+" width="600" height="420" [^>]*><\/iframe>$/,
            );
            assert.match(code, / allow="clipboard-write"/);
            assert.equal(/ src="([^"]+)"/.exec(code)[1], `${server.base}embed.html#findkey:3/7/45/9/`);
            await enter(code);
            await waitFor("ended");
            assert.match((await stdout()).toString("latin1"), /element 45 found at 2 position$/);
            assert.match(await told(), /^findkey ended with exit status 0\.$/);
        });
    });
}
