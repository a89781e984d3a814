// A dialogue that travels, timed in the page in Chromium: the link of
// findkey given 10,000 random numbers between -2,000 and 2,000 (its
// length, and the time its replay takes, from the page's start to the
// answer); findkey given a file of 2,000,000 such values (the time from
// the file given to the end, the longest task meanwhile, and the same
// file through the WASI build under Node.js, `wasi/run.mjs`, the whole
// process); and the tab's JavaScript memory while a 100 MB file is given
// to findkey. Run by hand, never as a test: the figures depend on the
// machine.
//
//   node bench/page-input.mjs --page build/web/page --node-modules build/web/npm/node_modules
//       --wasm build/web/bin/findkey.wasm [--executable /usr/bin/chromium]
import { execFileSync } from "node:child_process";
import { mkdtemp, rm, writeFile } from "node:fs/promises";
import { tmpdir } from "node:os";
import path from "node:path";
import { parseArgs } from "node:util";

import { launch } from "../tests/web/browsers.mjs";
import { serve } from "../tests/web/serve.mjs";

const { values: options } = parseArgs({
    options: {
        page: { type: "string" },
        "node-modules": { type: "string" },
        wasm: { type: "string" },
        executable: { type: "string", default: "/usr/bin/chromium" },
    },
});

// The same values in the page and here: a small generator of its own.
const values = (count) => {
    const lines = [String(count)];
    for (let i = 0, x = 12345; i < count; i++) {
        x = (x * 1103515245 + 12345) % 2147483648;
        lines.push(String((x % 4001) - 2000));
    }
    return lines;
};

const server = await serve(path.resolve(options.page));
const browser = await launch("chromium", options.executable, path.resolve(options["node-modules"]));
const folder = await mkdtemp(path.join(tmpdir(), "page-input-"));
try {
    const page = await browser.newPage();
    await page.viewport(1000, 800);
    await page.goto(server.base);
    await page.waitFor(() => document.body.dataset.state === "reading");

    // The link of 10,000 values, made as Copy link makes it, and its replay.
    const link = await page.evaluate(async (lines) => {
        const { link: make } = await import(new URL("link.js", location.href));
        return make("findkey", lines.map((line) => `${line}\n`));
    }, values(10_000));
    console.log(`link of 10,000 values: ${link.length} characters after the page's address`);
    await page.goto("about:blank");
    const started = Date.now();
    await page.goto(server.base + link);
    await page.waitFor(() => document.body.dataset.state === "ended");
    console.log(`its replay: ${Date.now() - started} ms from the page asked for to the answer`);

    // 2,000,000 values as a file.
    const lines = values(2_000_000);
    const file = path.join(folder, "values.txt");
    await writeFile(file, `${lines.join("\n")}\n`);
    await page.goto(server.base);
    await page.waitFor(() => document.body.dataset.state === "reading");
    await page.evaluate((count) => {
        const lines = [String(count)];
        for (let i = 0, x = 12345; i < count; i++) {
            x = (x * 1103515245 + 12345) % 2147483648;
            lines.push(String((x % 4001) - 2000));
        }
        window.benchFile = new File([lines.join("\n"), "\n"], "values.txt");
    }, 2_000_000);
    // (In a task after the one that made the file, which is long itself.)
    const { took, longest } = await page.evaluate(async () => {
        await new Promise((resolve) => setTimeout(resolve, 100));
        const data = new DataTransfer();
        data.items.add(window.benchFile);
        let longest = 0;
        const observer = new PerformanceObserver((list) => {
            for (const entry of list.getEntries()) longest = Math.max(longest, entry.duration);
        });
        observer.observe({ type: "longtask" });
        const field = document.getElementById("file");
        field.files = data.files;
        const from = performance.now();
        field.dispatchEvent(new Event("change"));
        await new Promise((resolve) => {
            const poll = () => (document.body.dataset.state === "ended" ? resolve() : setTimeout(poll, 10));
            poll();
        });
        const took = performance.now() - from;
        await new Promise((resolve) => setTimeout(resolve, 100));
        observer.disconnect();
        return { took, longest };
    });
    const output = await page.evaluate(() => window.dialogues.output());
    const from = Date.now();
    const native = execFileSync("node", ["--no-warnings", path.resolve("wasi/run.mjs"), options.wasm],
        { input: await import("node:fs").then((fs) => fs.readFileSync(file)), maxBuffer: 1 << 27 });
    const wasi = Date.now() - from;
    const { crc32 } = await import("node:zlib");
    console.log(`findkey, 2,000,000 values as a file: ${took.toFixed(0)} ms in the page, the longest task `
        + `${longest.toFixed(0)} ms; wasi/run.mjs ${wasi} ms (${(took / wasi).toFixed(2)}x); output `
        + `${output.total === native.length && output.crc32 === crc32(native) ? "the same" : "DIFFERENT"} (${native.length} bytes)`);

    // A 100 MB file: the tab's JavaScript heap while it is given.
    await page.goto(server.base);
    await page.waitFor(() => document.body.dataset.state === "reading");
    const heap = await page.evaluate(async () => {
        // (A value a kilobyte: the file is read whole, and the output stays small.)
        const line = `${" ".repeat(1021)}-17\n`;
        const perPart = Math.ceil((1 << 20) / line.length);
        const part = line.repeat(perPart);
        const data = new DataTransfer();
        data.items.add(new File([`${100 * perPart}\n`, ...Array.from({ length: 100 }, () => part)], "large.txt"));
        const start = performance.memory.usedJSHeapSize;
        const field = document.getElementById("file");
        field.files = data.files;
        field.dispatchEvent(new Event("change"));
        let most = 0;
        await new Promise((resolve) => {
            const poll = () => {
                most = Math.max(most, performance.memory.usedJSHeapSize - start);
                if (document.body.dataset.state === "ended") resolve();
                else setTimeout(poll, 50);
            };
            poll();
        });
        return most;
    });
    console.log(`findkey, a 100 MB file: the JavaScript heap at most ${(heap / 2 ** 20).toFixed(1)} MiB above its start`);
} finally {
    await browser.close();
    server.close();
    await rm(folder, { recursive: true, force: true });
}
