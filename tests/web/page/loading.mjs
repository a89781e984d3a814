// Loading: a program picked while the page or a program loads, a program
// that could not be loaded, a page opened while its host swaps in a new
// build, the page offline, and an update to a new build.
//
// Relies on: driver.mjs, opened by page.test.mjs, which runs this.
import assert from "node:assert/strict";
import { cp, mkdtemp, readFile, readdir, rm, writeFile } from "node:fs/promises";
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

// Leaves the server `own` of a test's own, and its `folders`: the page's
// workers there gone, back at the tests' server's page.
async function leave(own, ...folders) {
    await page
        .evaluate(async () => {
            for (const registration of (await navigator.serviceWorker?.getRegistrations()) ?? [])
                await registration.unregister();
        })
        .catch(() => {});
    await stopServer(own);
    for (const folder of folders) await rm(folder, { recursive: true, force: true });
    await page.goto(server.base);
    await waitFor("reading");
}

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
                    import(document.querySelector('script[src$="/programs.js"]').src).then((m) => m.program("findkey")),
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
            let failed;
            const allFailed = new Promise((resolve) => (failed = resolve));
            window.fetch = (url, ...rest) => {
                if (!failing.delete(String(url).match(/(\w+)\.wasm$/)?.[1])) return fetchAsUsual(url, ...rest);
                if (failing.size === 0) failed();
                return Promise.reject(new TypeError("the network is down"));
            };
            try {
                // The programs' module as a page opened anew loads it.
                const { program, PROGRAMS } = await import(
                    `${document.querySelector('script[src$="/programs.js"]').src}?${Date.now()}`
                );
                await allFailed;
                // (What was not handled is told in a task after the failures:
                // a wait for what does not come is the one wait here for a
                // time, and a slower machine can only make it pass.)
                await new Promise((resolve) => setTimeout(resolve, 50));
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

    test("a page opened while its host swaps in a new build uses its own build's files alone", async () => {
        // The folder served, first of the page's build; the next build
        // differs in its folder's name and in the textbook findkey.c.
        const folder = await mkdtemp(path.join(tmpdir(), "swapped-"));
        const next = await mkdtemp(path.join(tmpdir(), "next-"));
        await cp(path.resolve(options.page), folder, { recursive: true });
        const [built] = (await readdir(folder, { withFileTypes: true })).filter((f) => f.isDirectory());
        const first = built.name;
        const renamed = `${first}0`;
        await cp(path.join(folder, first), path.join(next, renamed), { recursive: true });
        const source = path.join(next, renamed, "programs", "textbook", "findkey.c");
        const original = await readFile(source, "utf8");
        await writeFile(source, `${original}/* the next build */\n`);
        for (const entry of ["index.html", "embed.html", "manifest.webmanifest", "sw.js"]) {
            const text = (await readFile(path.join(folder, entry), "utf8")).replaceAll(`${first}/`, `${renamed}/`);
            await writeFile(path.join(next, entry), text.replace(/const BUILD = "([^"]*)"/, 'const BUILD = "$1-next"'));
        }
        // The host swaps the builds while the page's style sheet is on its
        // way: the next build's files come in beside the first's, then its
        // entries replace the first's.
        const own = await serve(folder);
        let release;
        own.held = new Promise((resolve) => (release = resolve));
        own.holds = (name) => name.endsWith("/style.css");
        try {
            await page.open(`${own.base}#findkey`);
            await cp(next, folder, { recursive: true });
            release();
            await waitFor("reading");
            await page.click("#show-view");
            await page.waitFor(() => window.dialogues.view()?.program === "findkey");
            const shown = await page.evaluate(() => ({
                scripts: [...document.querySelectorAll("script[src]")].map(
                    (script) => new URL(script.src).pathname.split("/")[1],
                ),
                source: window.dialogues.view().source,
            }));
            assert.deepEqual(new Set(shown.scripts), new Set([first]), "the first build's scripts");
            assert.equal(shown.source, original, "the first build's textbook program");
            await page.click("#show-view");
            await page.waitFor(() => window.dialogues.view() === null);
            await page.waitFor(() => !navigator.serviceWorker || navigator.serviceWorker.ready.then(() => true));
            await programsLoaded();
        } finally {
            release();
            await leave(own, folder, next);
        }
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
                // (As often as it takes the browser to let the old worker go.)
                for (const until = Date.now() + 20_000; (await build()).next !== "next";) {
                    assert.ok(Date.now() < until, "the new build serves the page within 20 s");
                    await page.goto(server.base); // (another origin: no page of either build is open)
                    await page.goto(own.base);
                    await waitFor("reading");
                }
                await page.waitFor(() =>
                    caches.keys().then((names) => names.filter((n) => n.startsWith("dialogues-")).length === 1),
                );
                assert.deepEqual(await build(), { caches: [`${first.caches[0]}-next`], next: "next" });
            } finally {
                await programsLoaded().catch(() => {});
                await leave(own, folder);
            }
        },
    );
}
