// What large input costs the view of the program, on the desktop: the
// longest task of the page while a paste of 20,001 lines (a count of
// 20,000, then its values, the last 45) goes into the view at findkey's
// first read and Continue takes them all, past the hand-over to the
// console program, to findkey's end; and, for 100 rounds of Back and Step
// across the hand-over (findkey given 51 and fifty-one values), each
// round's time and longest task, with the console's text's length, at the
// first round and the last. Longest tasks are Chromium's long tasks (50 ms
// and more; none: under 50 ms). Run by hand, never as a test: the figures
// depend on the machine. Relies on: the tests' server
// (tests/web/serve.mjs) and their flags for Chromium
// (tests/web/browsers.mjs); puppeteer-core in the given node_modules.
//
//   node bench/view-input.mjs --page build/web/page --node-modules build/web/npm/node_modules
//       [--executable /usr/bin/chromium] [--rounds 100]
import { createRequire } from "node:module";
import path from "node:path";
import { parseArgs } from "node:util";

import { CHROMIUM_ARGS } from "../tests/web/browsers.mjs";
import { serve, stopServer } from "../tests/web/serve.mjs";

const { values: options } = parseArgs({
    options: {
        page: { type: "string" },
        "node-modules": { type: "string" },
        executable: { type: "string", default: "/usr/bin/chromium" },
        rounds: { type: "string", default: "100" },
    },
});

const server = await serve(path.resolve(options.page));
const puppeteer = createRequire(path.join(path.resolve(options["node-modules"]), "index.js"))("puppeteer-core");
const browser = await puppeteer.launch({ executablePath: options.executable, headless: true, args: CHROMIUM_ARGS });
const page = await browser.newPage();
await page.setViewport({ width: 1280, height: 800 });

// The page's long tasks from now on: the longest, in ms (0: none).
const watch = () =>
    page.evaluate(() => {
        window.longest = 0;
        new PerformanceObserver((list) => {
            for (const entry of list.getEntries()) window.longest = Math.max(window.longest, entry.duration);
        }).observe({ type: "longtask" });
    });
const longest = () => page.evaluate(() => Math.round(window.longest));
const ended = () =>
    page.waitForFunction(() => document.body.dataset.state === "ended" && window.dialogues.view()?.beyond != null, {
        timeout: 600_000,
    });

// The paste.
await page.goto(`${server.base}#findkey`);
await page.waitForFunction(() => document.body.dataset.state === "reading");
await page.click("#show-view");
await page.waitForFunction(() => window.dialogues.view() !== null);
await page.evaluate(() => window.dialogues.step(100000));
await watch();
const pasted = performance.now();
await page.evaluate(
    (text) => {
        const data = new DataTransfer();
        data.setData("text/plain", text);
        const paste = new ClipboardEvent("paste", { clipboardData: data, bubbles: true, cancelable: true });
        if (document.getElementById("field").dispatchEvent(paste)) document.execCommand("insertText", false, text);
    },
    `20000\n${"1\n".repeat(19_999)}45\n`,
);
await page.keyboard.press("F8");
await ended();
const done = await page.evaluate(() => new TextDecoder().decode(new Uint8Array(window.dialogues.stdout())).slice(-31));
console.log(
    `paste of 20,001 lines, then Continue: ${Math.round(performance.now() - pasted)} ms to findkey's end ` +
        `(${JSON.stringify(done)}), longest task ${await longest()} ms`,
);

// The rounds.
await page.click("#show-view");
await page.waitForFunction(() => window.dialogues.view() === null);
await page.evaluate((hash) => (location.hash = hash), `#findkey:51/${"1/".repeat(50)}45/@999999999`);
await ended();
const rows = [];
for (let round = 1; round <= Number(options.rounds); round++) {
    await watch();
    const from = performance.now();
    await page.evaluate(() => window.dialogues.step(-1));
    await page.evaluate(() => window.dialogues.step(1));
    await ended();
    const length = await page.evaluate(() => window.dialogues.text(true).length);
    rows.push({ round, ms: Math.round(performance.now() - from), longest: await longest(), length });
}
for (const row of [rows[0], rows[Math.floor(rows.length / 2)], rows.at(-1)]) {
    console.log(
        `round ${row.round}: ${row.ms} ms, longest task ${row.longest} ms, the console's text ${row.length} characters`,
    );
}
await browser.close();
await stopServer(server);
