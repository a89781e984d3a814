// A dialogue that travels, timed in the page in Chromium: the link of
// findkey given 10,000 random numbers between -2,000 and 2,000 (its
// length, and the time its replay takes, from the page's start to the
// answer); findkey given a file of 2,000,000 such values (the time from
// the file given to the end, the longest task meanwhile, and the same
// file through the WASI build under Node.js, `wasi/run.mjs`, the whole
// process); and the tab's JavaScript memory while a 100 MB file is given
// to findkey; the resident memory of the browser's processes while the
// page refuses a compact link that would inflate to 300 MiB. Then, from files on disk as a person picks them: the
// resident memory of the browser's processes while findkey is given 10,000,000
// values (about 100 MB, its count first, so that it reads them all), and
// spaceamp given one line of 300 MB: the longest task, the time, and
// whether the line's end is in the transcript. Run by hand, never as a
// test: the figures depend on the machine. `--only` names the parts to
// run (link, bomb, values, heap, memory, line), all of them unless told.
//
//   node bench/page-input.mjs --page build/web/page --node-modules build/web/npm/node_modules
//       --wasm build/web/bin/findkey.wasm [--executable /usr/bin/chromium] [--only memory,line]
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
        only: { type: "string", default: "link,bomb,values,heap,memory,line" },
        "line-size": { type: "string", default: "300000000" },
    },
});
const parts = new Set(options.only.split(","));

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

    if (parts.has("link")) {
        // The link of 10,000 values, made as Copy link makes it, and its replay.
        const link = await page.evaluate(async (lines) => {
            const { link: make } = await import(
                new URL("link.js", document.querySelector('script[src$="/main.js"]').src)
            );
            return make(
                "findkey",
                lines.map((line) => `${line}\n`),
            );
        }, values(10_000));
        console.log(`link of 10,000 values: ${link.length} characters after the page's address`);
        await page.goto("about:blank");
        const started = Date.now();
        await page.goto(server.base + link);
        await page.waitFor(() => document.body.dataset.state === "ended");
        console.log(`its replay: ${Date.now() - started} ms from the page asked for to the answer`);
    }

    if (parts.has("bomb")) {
        // DEFLATE of 1 MiB of a's, ended with no final block, 300 times
        // over, then an empty final block: about 0.4 MB of link. The most
        // that the browser's processes hold above their start while the
        // page reads it and refuses it, sampled as fast as /proc is read.
        const { constants, deflateRawSync } = await import("node:zlib");
        const piece = deflateRawSync(Buffer.alloc(1 << 20, "a"), { finishFlush: constants.Z_SYNC_FLUSH });
        const bomb = `#spaceamp=${Buffer.concat([...Array(300).fill(piece), Buffer.from([3, 0])]).toString("base64url")}`;
        await page.goto(server.base);
        await page.waitFor(() => document.body.dataset.state === "reading");
        await page.evaluate(() => window.dialogues.programs());
        const base = await browser.memory();
        let most = 0;
        let refused = false;
        const sampling = (async () => {
            while (!refused) most = Math.max(most, (await browser.memory()) - base);
        })();
        const from = Date.now();
        await page.evaluate((hash) => void (location.hash = hash), bomb);
        await page.waitFor(() => document.getElementById("status").textContent.startsWith("This link"));
        const took = Date.now() - from;
        refused = true;
        await sampling;
        console.log(
            `a compact link of ${bomb.length} characters that would inflate to 300 MiB: refused in ${took} ms, ` +
                `the browser's processes at most ${(most / 2 ** 20).toFixed(1)} MiB above their start`,
        );
    }

    if (parts.has("values")) {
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
        const native = execFileSync("node", ["--no-warnings", path.resolve("wasi/run.mjs"), options.wasm], {
            input: await import("node:fs").then((fs) => fs.readFileSync(file)),
            maxBuffer: 1 << 27,
        });
        const wasi = Date.now() - from;
        const { crc32 } = await import("node:zlib");
        console.log(
            `findkey, 2,000,000 values as a file: ${took.toFixed(0)} ms in the page, the longest task ` +
                `${longest.toFixed(0)} ms; wasi/run.mjs ${wasi} ms (${(took / wasi).toFixed(2)}x); output ` +
                `${output.total === native.length && output.crc32 === crc32(native) ? "the same" : "DIFFERENT"} (${native.length} bytes)`,
        );
    }

    if (parts.has("heap")) {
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
        console.log(
            `findkey, a 100 MB file: the JavaScript heap at most ${(heap / 2 ** 20).toFixed(1)} MiB above its start`,
        );
    }

    // A file picked from disk, as a person picks one, given to `program`;
    // while it runs, the resident memory of the browser's processes is
    // sampled every 100 ms, and the page's long tasks are noted. Gives the
    // most memory above that before the file, the longest task, the time
    // and the transcript's last characters.
    const given = async (program, file) => {
        await page.goto(server.base);
        await page.waitFor(() => document.body.dataset.state === "reading");
        await page.click(`[data-program="${program}"]`);
        await page.waitFor(
            (name) =>
                document.getElementById("about").textContent.startsWith(`${name} `) &&
                document.body.dataset.state === "reading",
            program,
        );
        await new Promise((resolve) => setTimeout(resolve, 1000));
        await page.evaluate(() => {
            window.longest = [];
            new PerformanceObserver((list) => {
                for (const entry of list.getEntries()) window.longest.push(Math.round(entry.duration));
            }).observe({ type: "longtask" });
        });
        const base = await browser.memory();
        let most = 0;
        const from = Date.now();
        await (await page.page.$("#file")).uploadFile(file);
        while ((await page.evaluate(() => document.body.dataset.state)) !== "ended") {
            most = Math.max(most, (await browser.memory()) - base);
            await new Promise((resolve) => setTimeout(resolve, 100));
        }
        const took = Date.now() - from;
        await new Promise((resolve) => setTimeout(resolve, 200));
        return {
            most,
            took,
            // (The three longest tasks.)
            longest: await page.evaluate(
                () =>
                    window.longest
                        .sort((a, b) => b - a)
                        .slice(0, 3)
                        .join(", ") || "none",
            ),
            end: await page.evaluate(() => window.dialogues.text().slice(-24)),
            output: await page.evaluate(() => window.dialogues.output()),
            told: await page.evaluate(() => document.getElementById("status").textContent),
        };
    };
    const mib = (bytes) => `${(bytes / 2 ** 20).toFixed(1)} MiB`;

    if (parts.has("memory")) {
        // 10,000,000 values of up to nine digits, about 100 MB.
        const file = path.join(folder, "values.txt");
        const out = (await import("node:fs")).createWriteStream(file);
        out.write("10000000\n");
        for (let i = 0, x = 12345; i < 10_000_000; i += 100_000) {
            const block = [];
            for (let j = 0; j < 100_000; j++) {
                x = (x * 1103515245 + 12345) % 2147483648;
                block.push(String((x % 200_000_001) - 100_000_000));
            }
            out.write(`${block.join("\n")}\n`);
        }
        await new Promise((resolve) => out.end(resolve));
        const size = (await import("node:fs")).statSync(file).size;
        const run = await given("findkey", file);
        console.log(
            `findkey, 10,000,000 values from a file of ${(size / 1e6).toFixed(0)} MB: the browser's processes at ` +
                `most ${mib(run.most)} above their start; ${run.took} ms, the longest tasks ${run.longest} ms; ` +
                `${run.output.total} bytes of output; ${JSON.stringify(run.told)}`,
        );
    }

    if (parts.has("line")) {
        const size = Number(options["line-size"]);
        const file = path.join(folder, "line.txt");
        const fs = await import("node:fs");
        const { crc32 } = await import("node:zlib");
        const block = Buffer.alloc(1 << 20, "ab c");
        const fd = fs.openSync(file, "w");
        for (let at = 0; at < size; at += block.length) fs.writeSync(fd, block, 0, Math.min(block.length, size - at));
        fs.writeSync(fd, "\n");
        fs.closeSync(fd);
        // What spaceamp writes: the prompt, the line, and the line with each space an &.
        let crc = crc32("enter the string\noriginal string is ");
        for (let at = 0; at < size; at += block.length)
            crc = crc32(block.subarray(0, Math.min(block.length, size - at)), crc);
        crc = crc32("\nnew string is ", crc);
        const replaced = Buffer.from(block.toString("latin1").replaceAll(" ", "&"), "latin1");
        for (let at = 0; at < size; at += block.length)
            crc = crc32(replaced.subarray(0, Math.min(block.length, size - at)), crc);
        crc = crc32("\n", crc);
        const total = "enter the string\noriginal string is \nnew string is \n".length + 2 * size;
        const run = await given("spaceamp", file);
        const same = run.output.total === total && run.output.crc32 === crc;
        console.log(
            `spaceamp, a line of ${(size / 1e6).toFixed(0)} MB from a file: ${run.took} ms, the longest tasks ` +
                `${run.longest} ms, the browser's processes at most ${mib(run.most)} above their start; output ` +
                `${same ? "the same" : "DIFFERENT"}; the transcript ends ${JSON.stringify(run.end)}; ${JSON.stringify(run.told)}`,
        );
    }
} finally {
    await browser.close();
    server.close();
    await rm(folder, { recursive: true, force: true });
}
