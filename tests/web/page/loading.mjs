// Loading: a program picked while the page or a program loads, a program
// that could not be loaded, the page offline, and an update to a new build.
//
// Relies on: driver.mjs, opened by page.test.mjs, which runs this.
import assert from "node:assert/strict";
import { cp, mkdtemp, readFile, rm, writeFile } from "node:fs/promises";
import { tmpdir } from "node:os";
import path from "node:path";
import { test } from "node:test";

import { serve, stopServer } from "../serve.mjs";
import {
    options,
    cannot,
    CASES,
    page,
    server,
    waitFor,
    stdout,
    text,
    start,
    check,
    programsLoaded,
    withOwnServer,
} from "./driver.mjs";

export default function () {
    test("a program picked while the page's code loads starts once it has", () =>
        withOwnServer(null, async (loading, release) => {
            await page.open(loading.base);
            await page.waitFor(() => document.body?.dataset.state === "loading");
            await start("spaceamp"); // told of at once, in the address too
            assert.equal(await page.evaluate(() => location.hash), "#spaceamp");
            release();
            await waitFor("reading");
            assert.equal(await text(), "enter the string");
        }));

    test("a program picked while the first one's program loads is the only one that runs", () =>
        withOwnServer(
            (name) => name.endsWith("/findkey.wasm"),
            async (loading, release) => {
                await page.goto(loading.base);
                await page.waitFor(() => document.body.dataset.state === "running"); // findkey started, its program held back
                await start("spaceamp");
                await waitFor("reading");
                release();
                // Once findkey's program has come, and a frame after.
                await page.evaluate(() =>
                    import(new URL("programs.js", location.href)).then((m) => m.program("findkey")),
                );
                await page.waitFor(() => new Promise((resolve) => requestAnimationFrame(() => resolve(true))));
                assert.equal(await text(), "enter the string");
                assert.equal((await stdout()).toString("latin1"), "enter the string\n");
            },
        ));

    test("a program that could not be loaded is loaded again when it is next asked for, with no error left unhandled", async () => {
        const { loaded, unhandled } = await page.evaluate(async () => {
            const fetchAsUsual = window.fetch;
            // Once each: the first, and one loaded ahead (where no service
            // worker serves the page: one that does holds them all).
            const failing = new Set(["findkey", ...(navigator.serviceWorker?.controller ? [] : ["spaceamp"])]);
            const unhandled = [];
            const tell = (event) => unhandled.push(String(event.reason));
            window.addEventListener("unhandledrejection", tell);
            window.fetch = (url, ...rest) =>
                failing.delete(String(url).match(/(\w+)\.wasm$/)?.[1])
                    ? Promise.reject(new TypeError("the network is down"))
                    : fetchAsUsual(url, ...rest);
            try {
                // The programs' module as a page opened anew loads it.
                const { program, PROGRAMS } = await import(new URL(`programs.js?${Date.now()}`, location.href));
                for (let i = 0; failing.size !== 0 && i < 500; i++)
                    await new Promise((resolve) => setTimeout(resolve, 10));
                await new Promise((resolve) => setTimeout(resolve, 50)); // for any unhandled rejection to be told
                const loaded = await Promise.allSettled(PROGRAMS.map(program));
                return { loaded: loaded.map((result) => result.reason?.message ?? "loaded"), unhandled };
            } finally {
                window.fetch = fetchAsUsual;
                window.removeEventListener("unhandledrejection", tell);
            }
        });
        assert.deepEqual(loaded, ["loaded", "loaded", "loaded", "loaded"]);
        assert.deepEqual(unhandled, []);
    });

    test("once opened, the page, its four programs and the page for a frame work with the server gone", (t) =>
        withOwnServer(
            () => false,
            async (offline) => {
                await page.goto(offline.base);
                await waitFor("reading");
                const kept = await page.evaluate(async () => {
                    if (!navigator.serviceWorker) return "no service worker";
                    await navigator.serviceWorker.ready;
                    return "kept";
                });
                if (kept !== "kept") return t.skip(`${options.browser} gives the page ${kept}`);
                if (!cannot.installability) {
                    assert.deepEqual(await page.installabilityErrors(), [], "Chromium's installability errors");
                } else {
                    t.diagnostic(cannot.installability);
                }
                await programsLoaded(); // (the server's end would cut off those still loading ahead)
                await stopServer(offline);
                await page.reload();
                await waitFor("reading");
                for (const row of CASES.filter((r) => r.name === "empty input")) await check(row);
                // embed.html, with a dialogue's link.
                await page.goto(`${offline.base}embed.html#spaceamp:a+b/`);
                await waitFor("ended");
                assert.equal(
                    (await stdout()).toString("latin1"),
                    "enter the string\noriginal string is a b\nnew string is a&b\n",
                );
            },
        ));

    test(
        "an installed page updated to a new build: once no page of the old one is open, the new one serves it, " +
            "and the old cache is gone",
        { skip: cannot.update },
        async (t) => {
            const folder = await mkdtemp(path.join(tmpdir(), "page-"));
            await cp(path.resolve(options.page), folder, { recursive: true });
            const own = await serve(folder);
            own.holds = () => false;
            const build = async () =>
                page.evaluate(async () => ({
                    caches: (await caches.keys()).filter((name) => name.startsWith("dialogues-")),
                    next: document.querySelector('meta[name="build"]')?.content ?? "first",
                }));
            try {
                await page.goto(own.base);
                await waitFor("reading");
                const worker = await page.evaluate(async () => {
                    if (!navigator.serviceWorker) return "no service worker";
                    await navigator.serviceWorker.ready;
                    return "kept";
                });
                if (worker !== "kept") return t.skip(`${options.browser} gives the page ${worker}`);
                const first = await build();
                assert.equal(first.caches.length, 1);
                // The next build: another name for its cache, and a page that says so.
                const sw = path.join(folder, "sw.js");
                await writeFile(
                    sw,
                    (await readFile(sw, "utf8")).replace(/const BUILD = "([^"]*)"/, 'const BUILD = "$1-next"'),
                );
                const index = path.join(folder, "index.html");
                await writeFile(
                    index,
                    (await readFile(index, "utf8")).replace("<head>", '<head>\n<meta name="build" content="next">'),
                );
                // Opened again while the old build is open: the old build serves it.
                await page.reload();
                await waitFor("reading");
                await page.waitFor(() => navigator.serviceWorker.getRegistration().then((r) => r?.waiting != null));
                assert.equal((await build()).next, "first", "while a page of the old build is open");
                // Once no page of it is open, the next one serves the page.
                for (let i = 0; i < 20 && (await build()).next !== "next"; i++) {
                    await page.goto(server.base); // (another origin: no page of either build is open)
                    await new Promise((resolve) => setTimeout(resolve, 100));
                    await page.goto(own.base);
                    await waitFor("reading");
                }
                await page.waitFor(() =>
                    caches.keys().then((names) => names.filter((n) => n.startsWith("dialogues-")).length === 1),
                );
                assert.deepEqual(await build(), { caches: [`${first.caches[0]}-next`], next: "next" });
            } finally {
                await programsLoaded().catch(() => {});
                await page
                    .evaluate(async () => {
                        for (const registration of (await navigator.serviceWorker?.getRegistrations()) ?? [])
                            await registration.unregister();
                    })
                    .catch(() => {});
                await stopServer(own);
                await rm(folder, { recursive: true, force: true });
                await page.goto(server.base);
                await waitFor("reading");
            }
        },
    );
}
