// Lighthouse's audits of the built page, served as a plain static server
// serves it, in Chromium: its mobile audit (a phone's screen, a slow 4G
// link and a CPU four times slower, all simulated) and its desktop audit.
// Checked is what does not depend on how fast this machine is: the
// accessibility, best practices and SEO scores at 100, and a cumulative
// layout shift below 0.01 (the terminal opens in the box held for it, and
// nothing else moves), and no finding of high severity in its check of the
// page's Content-Security-Policy. The performance score and the timings depend on the
// machine: they are printed, for bench/README.md, and never checked.
//
//   node lighthouse.test.mjs --page DIR --node-modules DIR --executable PATH
import assert from "node:assert/strict";
import { mkdtemp, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import path from "node:path";
import { test } from "node:test";
import { pathToFileURL } from "node:url";
import { parseArgs } from "node:util";

import { CHROMIUM_ARGS } from "./browsers.mjs";
import { serve, stopServer } from "./serve.mjs";

const { values: options } = parseArgs({
    options: {
        page: { type: "string" },
        "node-modules": { type: "string" },
        executable: { type: "string" },
    },
});
const load = (file) => import(pathToFileURL(path.join(options["node-modules"], file)).href);
const { default: lighthouse } = await load("lighthouse/core/index.js");
const { default: desktop } = await load("lighthouse/core/config/desktop-config.js");
const { launch } = await load("chrome-launcher/dist/index.js");

// Chromium as the page's tests start it (browsers.mjs), headless, since
// chrome-launcher starts it with a window unless told.
const FLAGS = ["--headless=new", ...CHROMIUM_ARGS];
const HELD = ["accessibility", "best-practices", "seo"];
const MOST_SHIFT = 0.01;
const TIMINGS = ["first-contentful-paint", "largest-contentful-paint", "total-blocking-time", "speed-index"];

for (const [form, config] of [
    ["mobile", undefined],
    ["desktop", desktop],
]) {
    test(`Lighthouse's ${form} audit`, { timeout: 300_000 }, async (t) => {
        const server = await serve(path.resolve(options.page));
        const profile = await mkdtemp(path.join(tmpdir(), "lighthouse-"));
        const chrome = await launch({ chromePath: options.executable, chromeFlags: FLAGS, userDataDir: profile });
        try {
            const { lhr } = await lighthouse(server.base, { port: chrome.port, logLevel: "error" }, config);
            const score = (name) => Math.round(lhr.categories[name].score * 100);
            const shift = lhr.audits["cumulative-layout-shift"].numericValue;
            t.diagnostic(
                `performance ${score("performance")}; ${TIMINGS.map(
                    (name) => `${name} ${lhr.audits[name].displayValue}`,
                ).join(", ")}; layout shift ${shift}`,
            );
            for (const name of HELD) {
                const failed = Object.values(lhr.audits)
                    .filter(
                        (audit) =>
                            audit.score !== null &&
                            audit.score < 1 &&
                            lhr.categories[name].auditRefs.some((ref) => ref.id === audit.id && ref.weight > 0),
                    )
                    .map((audit) => audit.id);
                assert.equal(score(name), 100, `${name}: ${failed.join(", ")}`);
            }
            // The page's Content-Security-Policy, as Lighthouse checks it
            // against cross-site scripting: no finding of high severity.
            const policy = lhr.audits["csp-xss"];
            assert.ok(policy, "Lighthouse checks the policy");
            const high = (policy.details?.items ?? []).filter((item) => item.severity === "High");
            assert.deepEqual(
                high.map((item) => JSON.stringify(item.description)),
                [],
                "the policy's findings",
            );
            t.diagnostic(
                `policy: ${
                    (policy.details?.items ?? [])
                        .map((item) => `${item.severity}: ${JSON.stringify(item.description)}`)
                        .join("; ") || "no finding"
                }`,
            );
            const shifts = lhr.audits["layout-shifts"]?.details?.items ?? [];
            assert.ok(
                shift < MOST_SHIFT,
                `layout shift ${shift}: ${shifts.map((item) => `${item.score} at ${item.node?.snippet}`).join("; ")}`,
            );
        } finally {
            await chrome.kill();
            await stopServer(server);
            await rm(profile, { recursive: true, force: true });
        }
    });
}
