// The time from a press on "Show the program" to the view's source and
// values shown, on a phone's first visit to the page: a CPU four times
// slower and a slow 4G link (150 ms, 1.6 Mbit/s), as first-prompt.mjs's
// phone; every file served gzipped, as a static host serves it, the cache
// off and no service worker, each visit in a tab of its own. Each visit
// opens the page at a program (#findkey, #spaceamp), waits for its prompt
// (or its end, for a program that reads nothing) and for the network to
// be quiet (what the page fetches by itself once the prompt shows has
// come), then presses the button, and times it to the first frame in
// which the view shows the program's lines and its variables (those
// declared before its first statement: none, for charsum). Prints the
// median and the spread of that time and of the bytes that came over the
// network meanwhile (the textbook program, its source, the view's script
// and style); with --before, the same for another build of the page (the
// one before a change, say), in the same sittings, the two in turn. Run by
// hand, never as a test: the figures depend on the machine. Relies on:
// the tests' server (tests/web/serve.mjs) and their flags for Chromium
// (tests/web/browsers.mjs); puppeteer-core in the given node_modules.
//
//   node bench/show-view.mjs --page build/web/page --node-modules build/web/npm/node_modules
//       [--before OTHER/page] [--executable /usr/bin/chromium] [--runs 7] [--programs findkey,spaceamp]
import { createRequire } from "node:module";
import path from "node:path";
import { parseArgs } from "node:util";

import { CHROMIUM_ARGS } from "../tests/web/browsers.mjs";
import { serve, stopServer } from "../tests/web/serve.mjs";

const { values: options } = parseArgs({
    options: {
        page: { type: "string" },
        before: { type: "string" },
        "node-modules": { type: "string" },
        executable: { type: "string", default: "/usr/bin/chromium" },
        runs: { type: "string", default: "7" },
        programs: { type: "string", default: "findkey,spaceamp" },
    },
});

const servers = { page: await serve(path.resolve(options.page), { gzip: true }) };
if (options.before) servers.before = await serve(path.resolve(options.before), { gzip: true });

const puppeteer = createRequire(path.join(path.resolve(options["node-modules"]), "index.js"))("puppeteer-core");
const browser = await puppeteer.launch({ executablePath: options.executable, headless: true, args: CHROMIUM_ARGS });

const PHONE = {
    cpu: 4,
    network: { download: 1.6e6 / 8, upload: 750e3 / 8, latency: 150 },
    viewport: { width: 375, height: 740, isMobile: true, hasTouch: true, deviceScaleFactor: 2 },
};

// One first visit to `program` on the page at `base`: the press's time to
// the view shown, and the bytes fetched meanwhile.
async function visit(base, program) {
    const page = await browser.newPage();
    try {
        await page.setCacheEnabled(false);
        await page.setBypassServiceWorker(true);
        await page.setViewport(PHONE.viewport);
        await page.emulateCPUThrottling(PHONE.cpu);
        await page.emulateNetworkConditions(PHONE.network);
        await page.goto(`${base}#${program}`);
        await page.waitForFunction(
            (name) =>
                ["reading", "ended"].includes(document.body.dataset.state) &&
                document.getElementById("about").textContent.startsWith(`${name} `),
            { timeout: 60_000 },
            program,
        );
        await page.waitForNetworkIdle({ idleTime: 1000, timeout: 60_000 });
        return await page.evaluate(
            () =>
                new Promise((resolve, reject) => {
                    const start = performance.now();
                    const shown = () =>
                        window.dialogues.view() !== null &&
                        document.querySelectorAll("#view .source li").length !== 0 &&
                        document.querySelector("#view .variables") !== null;
                    const until = start + 60_000;
                    const frame = (now) => {
                        if (shown()) {
                            const fetched = performance
                                .getEntriesByType("resource")
                                .filter((entry) => entry.startTime >= start)
                                .reduce((sum, entry) => sum + entry.transferSize, 0);
                            resolve({ time: now - start, fetched });
                        } else if (now > until) {
                            reject(new Error("the view was not shown"));
                        } else {
                            requestAnimationFrame(frame);
                        }
                    };
                    document.getElementById("show-view").click();
                    requestAnimationFrame(frame);
                }),
        );
    } finally {
        await page.close();
    }
}

const median = (values) => [...values].sort((a, b) => a - b)[values.length >> 1];
const spread = (values, digits = 0) =>
    `${Math.min(...values).toFixed(digits)} to ${Math.max(...values).toFixed(digits)}`;

const runs = Number(options.runs);
try {
    console.log(`phone, first visits, ${runs} of each page in turn, gzipped; from the press to the view shown`);
    for (const program of options.programs.split(",")) {
        const got = Object.fromEntries(Object.keys(servers).map((which) => [which, []]));
        for (let i = 0; i < runs; i++) {
            for (const [which, server] of Object.entries(servers)) got[which].push(await visit(server.base, program));
        }
        for (const [which, visits] of Object.entries(got)) {
            const times = visits.map((v) => v.time);
            const bytes = visits.map((v) => v.fetched / 1000);
            console.log(
                `${program}, ${which}: shown after ${median(times).toFixed(0)} ms (${spread(times)}); ` +
                    `${median(bytes).toFixed(1)} KB fetched (${spread(bytes, 1)})`,
            );
        }
    }
} finally {
    await browser.close();
    for (const server of Object.values(servers)) await stopServer(server);
}
