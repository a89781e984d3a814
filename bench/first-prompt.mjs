// The time to the first prompt of the built page, beside a bare page that
// fetches the same findkey.wasm, runs it with the page's own wasi.js and
// puts its output into a <pre> (bench/page/bare.html). Every file is
// served gzipped, as a static host serves it; each visit is a first one,
// in a tab of its own with the cache off and no service worker, the two
// pages in turn. Two profiles: a phone (a CPU four times slower, a slow 4G
// link of 150 ms and 1.6 Mbit/s, 375 px wide, touch) and a desktop with no
// throttling. Prints the median and the spread of the first prompt (the
// page's "prompt" mark), of the time from the page's first paint to it,
// and of the long tasks before it, and the prompt's ratio to the bare
// page's; with --before, the same for another build of the page (the one
// before a change, say), in the same sittings, each page in turn. Run by
// hand, never as a test: the figures depend on the
// machine. Relies on: the tests' server (tests/web/serve.mjs) and their
// flags for Chromium (tests/web/browsers.mjs); puppeteer-core in the given
// node_modules.
//
//   node bench/first-prompt.mjs --page build/web/page --node-modules build/web/npm/node_modules
//       [--before OTHER/page] [--executable /usr/bin/chromium] [--runs 7]
import { readFileSync } from "node:fs";
import { createRequire } from "node:module";
import path from "node:path";
import { fileURLToPath } from "node:url";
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
    },
});
const here = path.dirname(fileURLToPath(import.meta.url));

// The page's folder, and the bare page beside its programs (in the folder
// of the page's build, which index.html names), every file gzipped.
const built = /src="([^"]*)main\.js"/.exec(readFileSync(path.join(options.page, "index.html"), "utf8"))[1];
const server = await serve(path.resolve(options.page), {
    gzip: true,
    // (The page's own wasi.js is in its main.js: the bare page takes the module.)
    files: {
        [`/${built}bare.html`]: path.join(here, "page", "bare.html"),
        [`/${built}wasi.js`]: path.join(here, "..", "web", "wasi.js"),
    },
});
const base = server.base;
const other = options.before && (await serve(path.resolve(options.before), { gzip: true }));

const puppeteer = createRequire(path.join(path.resolve(options["node-modules"]), "index.js"))("puppeteer-core");
const browser = await puppeteer.launch({
    executablePath: options.executable,
    headless: true,
    args: CHROMIUM_ARGS,
});

const PROFILES = {
    phone: {
        cpu: 4,
        network: { download: 1.6e6 / 8, upload: 750e3 / 8, latency: 150 },
        viewport: { width: 375, height: 740, isMobile: true, hasTouch: true, deviceScaleFactor: 2 },
    },
    desktop: { cpu: 1, network: null, viewport: { width: 1000, height: 800 } },
};

// One first visit: the prompt mark, and the long tasks that began before it.
async function visit(url, profile) {
    const page = await browser.newPage();
    try {
        await page.setCacheEnabled(false);
        await page.setBypassServiceWorker(true);
        await page.setViewport(profile.viewport);
        await page.emulateCPUThrottling(profile.cpu);
        await page.emulateNetworkConditions(profile.network);
        await page.evaluateOnNewDocument(() => {
            window.longTasks = [];
            new PerformanceObserver((list) => window.longTasks.push(...list.getEntries())).observe({
                type: "longtask",
                buffered: true,
            });
        });
        await page.goto(url);
        for (const until = Date.now() + 60_000; ;) {
            if (await page.evaluate(() => performance.getEntriesByName("prompt").length !== 0)) break;
            if (Date.now() > until) throw new Error(`no prompt at ${url}`);
            await new Promise((resolve) => setTimeout(resolve, 50));
        }
        return page.evaluate(() => {
            const prompt = performance.getEntriesByName("prompt")[0].startTime;
            const blocking = window.longTasks
                .filter((task) => task.startTime < prompt)
                .reduce((sum, task) => sum + task.duration, 0);
            const painted = performance.getEntriesByName("first-contentful-paint")[0]?.startTime ?? NaN;
            return { prompt, blocking, afterPaint: prompt - painted };
        });
    } finally {
        await page.close();
    }
}

const median = (values) => [...values].sort((a, b) => a - b)[values.length >> 1];
const spread = (values) => `${Math.min(...values).toFixed(0)} to ${Math.max(...values).toFixed(0)}`;

const runs = Number(options.runs);
console.log(`first visits, ${runs} of each page in turn, gzipped; times in ms from the start of the navigation`);
const pages = { page: base, ...(other ? { before: other.base } : {}), bare: `${base}${built}bare.html` };
for (const [name, profile] of Object.entries(PROFILES)) {
    const got = Object.fromEntries(Object.keys(pages).map((which) => [which, []]));
    for (let i = 0; i < runs; i++) {
        for (const [which, url] of Object.entries(pages)) got[which].push(await visit(url, profile));
    }
    const of = (which, figure) => got[which].map((v) => v[figure]);
    const bare = median(of("bare", "prompt"));
    console.log(
        `${name}: bare page's first prompt ${bare.toFixed(0)} (${spread(of("bare", "prompt"))}), ` +
            `long tasks before it ${median(of("bare", "blocking")).toFixed(0)}`,
    );
    for (const which of Object.keys(pages).filter((w) => w !== "bare")) {
        console.log(
            `  ${which}: first prompt ${median(of(which, "prompt")).toFixed(0)} (${spread(of(which, "prompt"))}), ` +
                `ratio ${(median(of(which, "prompt")) / bare).toFixed(2)}; after its first paint ` +
                `${median(of(which, "afterPaint")).toFixed(0)} (${spread(of(which, "afterPaint"))}); ` +
                `long tasks before it ${median(of(which, "blocking")).toFixed(0)} (${spread(of(which, "blocking"))})`,
        );
    }
}
await browser.close();
await stopServer(server);
if (other) await stopServer(other);
