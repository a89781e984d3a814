// The page's own marks (User Timing) in a browser driven as the tests
// drive it: from the start of the navigation to the first prompt on
// screen, and from each line handed over to the next prompt, over a
// findkey dialogue of `--lines` values. Run by hand, never as a test: the
// figures depend on the machine.
//
//   node bench/page-marks.mjs --page build/web/page --node-modules build/web/npm/node_modules
//       [--browser chromium|firefox|webkit] [--executable /usr/bin/chromium] [--lines 50]
import path from "node:path";
import { parseArgs } from "node:util";

import { launch } from "../tests/web/browsers.mjs";
import { serve } from "../tests/web/serve.mjs";

const { values: options } = parseArgs({
    options: {
        page: { type: "string" },
        "node-modules": { type: "string" },
        browser: { type: "string", default: "chromium" },
        executable: { type: "string", default: "/usr/bin/chromium" },
        lines: { type: "string", default: "50" },
    },
});

const server = await serve(path.resolve(options.page));
const browser = await launch(options.browser, options.executable, path.resolve(options["node-modules"]));
try {
    const page = await browser.newPage();
    await page.viewport(1000, 800);
    await page.goto(server.base);
    const reading = () => page.waitFor(() => document.body.dataset.state === "reading");
    const lines = Number(options.lines);
    for (const line of [String(lines), ...Array.from({ length: lines }, (_, i) => String(i))]) {
        await reading();
        await page.type(line);
        await page.press("Enter");
    }
    await page.waitFor(() => document.body.dataset.state === "ended");
    const { first, turns } = await page.evaluate(() => {
        const marks = performance.getEntriesByType("mark");
        const prompts = marks.filter((mark) => mark.name === "prompt");
        const turns = marks.flatMap((mark, i) =>
            mark.name === "input" && marks[i + 1]?.name === "prompt" ? [marks[i + 1].startTime - mark.startTime] : [],
        );
        return { first: prompts[0].startTime, turns: turns.sort((a, b) => a - b) };
    });
    console.log(
        `${options.browser}: first prompt ${first.toFixed(0)} ms after the page was asked for; ` +
            `Enter to the next prompt: median ${turns[turns.length >> 1].toFixed(1)} ms, ` +
            `most ${turns.at(-1).toFixed(1)} ms, over ${turns.length} lines`,
    );
} finally {
    await browser.close();
    server.close();
}
