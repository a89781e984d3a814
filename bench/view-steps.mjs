// The time of each Step and Back of the page's view of a program, for a
// findkey with a count of 50 stepped from its first statement to its end
// and back to its start: from the call to the state shown (the view's
// step(), which gives the state once it is on the page) and laid out (its
// style and layout forced). Prints the median and the worst, and how many
// took longer than a frame of 60 Hz (16.7 ms); with --cpu, the CPU slowed
// that many times, as a phone's. Run by hand, never as a test: the figures
// depend on the machine. Relies on: the tests' server (tests/web/serve.mjs)
// and their flags for Chromium (tests/web/browsers.mjs); puppeteer-core in
// the given node_modules.
//
//   node bench/view-steps.mjs --page build/web/page --node-modules build/web/npm/node_modules
//       [--executable /usr/bin/chromium] [--cpu 4]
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
        cpu: { type: "string", default: "1" },
    },
});
const server = await serve(path.resolve(options.page));
const puppeteer = createRequire(path.join(path.resolve(options["node-modules"]), "index.js"))("puppeteer-core");
const browser = await puppeteer.launch({ executablePath: options.executable, headless: true, args: CHROMIUM_ARGS });
try {
    const page = await browser.newPage();
    await page.emulateCPUThrottling(Number(options.cpu));
    const numbers = Array.from({ length: 50 }, (_, i) => String(i + 1));
    await page.goto(`${server.base}#findkey:50/${numbers.join("/")}/@1`);
    await page.waitForFunction(() => window.dialogues?.view()?.step === 1);
    const times = await page.evaluate(async () => {
        const frame = () => new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve)));
        const timed = async (count) => {
            await frame(); // (the last step painted, before this one starts)
            const start = performance.now();
            const state = await window.dialogues.step(count);
            void document.getElementById("view").getBoundingClientRect(); // (style and layout)
            return { state, shown: performance.now() - start };
        };
        const forth = [];
        const back = [];
        for (let state = window.dialogues.view(); !state.ended;) {
            const t = await timed(1);
            if (t.state.step === state.step && t.state.waiting === state.waiting) break; // (nothing to type)
            forth.push(t);
            state = t.state;
        }
        for (let state = window.dialogues.view(); state.step > 1;) {
            const t = await timed(-1);
            back.push(t);
            state = t.state;
        }
        const last = window.dialogues.view();
        return { forth, back, ended: forth.at(-1).state.ended, first: last.step };
    });
    const figures = (list, key) => {
        const sorted = list.map((t) => t[key]).sort((a, b) => a - b);
        const median = sorted[Math.floor(sorted.length / 2)];
        return `median ${median.toFixed(1)} ms, worst ${sorted.at(-1).toFixed(1)} ms, over 16.7 ms: ${
            sorted.filter((t) => t > 16.7).length
        }`;
    };
    console.log(`CPU slowed ${options.cpu}x; ${times.forth.length} steps to the end (ended: ${times.ended}),`);
    console.log(`${times.back.length} back to step ${times.first}`);
    for (const [name, list] of [
        ["Step", times.forth],
        ["Back", times.back],
    ]) {
        console.log(`${name}, shown and laid out: ${figures(list, "shown")}`);
    }
} finally {
    await browser.close();
    await stopServer(server);
}
