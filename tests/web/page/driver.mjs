// The driver that the page's tests share: the browser, the page and the
// tests' server, opened once for all of them (setUp, tearDown), and the
// steps that they take as a person would: start a program, type a row's
// dialogue at its prompts and check what it shows, flood the console,
// paste, look at the layout, run axe-core, serve the page from a server
// of a test's own. The dialogues' rows, and each program's prompts, come
// from the console tests' tables (tests/web_cases.py).
//
// Relies on: browsers.mjs and serve.mjs; the options of page.test.mjs.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { readFile } from "node:fs/promises";
import path from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";
import { parseArgs } from "node:util";

import { CANNOT, launch } from "../browsers.mjs";
import { serve, stopServer } from "../serve.mjs";

export const { values: options } = parseArgs({
    options: {
        page: { type: "string" },
        "node-modules": { type: "string" },
        browser: { type: "string" },
        executable: { type: "string" },
        python: { type: "string" },
        screenshots: { type: "string" },
        file: { type: "string" },
        only: { type: "string" },
    },
});
// With --file, the page in one file (dialogues.html), opened from the
// disk: what it cannot be made to do, as the engine's (CANNOT).
export const cannot = {
    ...CANNOT[options.browser],
    ...(options.file && {
        served:
            "the page in one file is opened from a disk: no server serves it, holds its scripts back or " +
            "takes it away, and it has no service worker",
    }),
};
// The folder of the page's tests.
export const here = path.join(path.dirname(fileURLToPath(import.meta.url)), "..");
const TABLES = JSON.parse(execFileSync(options.python, [path.join(here, "..", "web_cases.py")], { encoding: "utf8" }));
export const CASES = TABLES.rows;
export const AXE = await readFile(path.join(options["node-modules"], "axe-core", "axe.min.js"), "utf8");

// Where each program waits: right after one of its prompts (a program
// that reads no input never waits); and findkey's and spaceamp's prompts,
// which the tests' dialogues show.
export const PROMPTS = TABLES.prompts;
export const [ASK, ELEMENT] = PROMPTS.findkey;
export const [STRING] = PROMPTS.spaceamp;
// The sizes of the window that the tests take.
export const DESKTOP = [1000, 800];
export const PHONE = [375, 740];

export const latin1 = (text) => Buffer.from(text, "latin1");
// The console's text as the page reports it: lines without trailing blanks.
export const screenText = (transcript) =>
    transcript
        .split("\n")
        .map((line) => line.trimEnd())
        .join("\n")
        .trimEnd();

// The errors in the browser's console that a test provoked on purpose, as
// tests of them ((error) => boolean): no error of the page's.
export const provoked = [];

export let browser;
export let page;
export let server;
// The page's address: the tests' server's, or the file's.
export let base;

export async function state() {
    return page.evaluate(() => document.body.dataset.state);
}

export async function waitFor(...states) {
    await page.waitFor((wanted) => wanted.includes(document.body.dataset.state), states);
    return state();
}

export const stdout = async () => Buffer.from(await page.evaluate(() => window.dialogues.stdout()));
export const text = () => page.evaluate(() => window.dialogues.text());
export const told = () => page.evaluate(() => document.getElementById("status").textContent);

// Starts `program` from its button and waits until it runs.
export async function start(program) {
    await page.click(`[data-program="${program}"]`);
    await page.waitFor((name) => document.getElementById("about").textContent.startsWith(name + " "), program);
}

// Types the row's input as a person would, a line at each wait, and checks
// that each wait comes right after a prompt, with all of the output so far
// on screen. Gives the transcript of the console: output and echo.
export async function converse(row) {
    const want = row.output === null ? null : latin1(row.output);
    const lines = row.input.match(/[^\n]*\n|[^\n]+$/g) ?? [];
    let transcript = "";
    let shown = 0; // bytes of standard output in the transcript
    const atWait = async () => {
        const out = await stdout();
        assert.ok(
            want === null || want.subarray(0, out.length).equals(out),
            `waits having written ${JSON.stringify(out.toString("latin1"))}, which the console does not write`,
        );
        assert.ok(
            PROMPTS[row.program].some((prompt) => out.toString("latin1").endsWith(prompt)),
            `waits without a prompt last: ${JSON.stringify(out.toString("latin1").slice(-40))}`,
        );
        transcript += out.subarray(shown).toString("latin1");
        shown = out.length;
    };
    const timed = () => waitFor("reading", "ended");
    for (const line of lines) {
        if ((await timed()) === "ended") break;
        await atWait();
        transcript += await typeLine(line);
    }
    while ((await timed()) === "reading") {
        // the input has ended
        await atWait();
        await page.ctrl("KeyD");
    }
    return transcript + (await stdout()).subarray(shown).toString("latin1");
}

// Types `line` as a person would: its text, then Enter where it ends with
// a newline, or Ctrl-D (what is typed, without a newline); gives what the
// console echoes of it.
export async function typeLine(line) {
    const typed = line.replace(/\n$/, "");
    await page.type(typed);
    if (!line.endsWith("\n")) return page.ctrl("KeyD").then(() => typed);
    await page.press("Enter");
    return `${typed}\n`;
}

// Runs a row and checks all that it shows.
export async function check(row) {
    await start(row.program);
    const transcript = await converse(row);
    assert.equal((await stdout()).toString("latin1"), row.output, "standard output");
    assert.equal(await exitStatus(), String(row.status), "exit status");
    assert.equal(await text(), screenText(transcript), "the console's text");
    assert.equal(await told(), `${row.program} ended with exit status ${row.status}.`);
}

// findkey asked for 2,000,000,000 values, with the input ended: it writes
// prompts without end, and the page stays responsive, as output waits for
// the screen. Gives once a megabyte of them is out.
export async function flood() {
    await start("findkey");
    await waitFor("reading");
    await page.type("2000000000");
    await page.press("Enter");
    await waitFor("reading");
    await page.ctrl("KeyD");
    await page.waitFor(() => window.dialogues.output().total > 1 << 20);
}

// A paste into the console's field, as the browser makes it: the paste
// event, then, unless the page prevents it, the insertion that is its
// default action (which a scripted event does not have).
export const paste = (text) =>
    page.evaluate((t) => {
        const data = new DataTransfer();
        data.setData("text/plain", t);
        const pasted = new ClipboardEvent("paste", { clipboardData: data, bubbles: true, cancelable: true });
        if (document.getElementById("field").dispatchEvent(pasted)) document.execCommand("insertText", false, t);
    }, text);

export async function exitStatus() {
    return page.evaluate(() => document.body.dataset.exit);
}

// The view of the program: a function key as the browser's driver names
// it (WebDriver: its code point); the view's state (null: closed); `n`
// steps on (back, where negative); and a wait until the view has shown
// what the `count`th line given led to.
export const F = (n) => (options.browser === "webkit" ? String.fromCharCode(0xe031 + n - 1) : `F${n}`);
export const view = () => page.evaluate(() => window.dialogues.view());
export const step = (n) => page.evaluate((count) => window.dialogues.step(count), n);
// Steps the view, by its Step button, until a question is asked (or, with
// `done`, until the exercise is done); gives the view's state.
export async function untilAsked(done = false) {
    await page.waitFor((whole) => {
        const state = window.dialogues.view();
        if (whole ? state.exercise.done : state.question !== null) return true;
        if (!state.busy) document.querySelector("#view [aria-keyshortcuts=F10]").click();
        return false;
    }, done);
    return view();
}
export const settled = (count) =>
    page.waitFor((n) => {
        const state = window.dialogues.view();
        return state !== null && state.given === n && !state.busy;
    }, count);

export const screenshot = (name) =>
    options.screenshots && page.screenshot(path.join(options.screenshots, `screenshot-${options.browser}${name}.png`));

// Waits until the page has loaded its four programs, as it does ahead, so
// that stopping the server it came from cuts no load off (an error in the
// browser's console).
export const programsLoaded = () => page.waitFor(() => window.dialogues?.programs());

// Runs `body(own, release)` with a server of the test's own, `own`, which
// holds back the files that `holds` names (the page's code, unless
// told otherwise) until `release()`; then stops it and opens the tests'
// page again, at the desktop's size. The service worker that the page
// registers from that server, and the programs that it loads ahead, are
// waited for first, as the server's end would cut them off (an error in
// the browser's console).
export async function withOwnServer(holds, body) {
    const own = await serve(path.resolve(options.page));
    let release;
    own.held = new Promise((resolve) => (release = resolve));
    if (holds) own.holds = holds;
    try {
        await body(own, release);
        await page.waitFor(() => !navigator.serviceWorker || navigator.serviceWorker.ready.then(() => true));
        await programsLoaded();
    } finally {
        release();
        await stopServer(own);
        // (Away from the server stopped first: a browser that must load the
        // page again to change its size loads the tests' page.)
        await page.goto(base);
        await page.viewport(...DESKTOP);
        await waitFor("reading");
    }
}

// The violations of WCAG 2.1 A and AA that axe-core finds in the page as it
// is now, as "rule: element" lines.
export async function violations() {
    if (!(await page.evaluate(() => Boolean(window.axe)))) await page.inject(AXE);
    return page.evaluate(async () => {
        const { violations: found } = await window.axe.run(document, {
            runOnly: { type: "tag", values: ["wcag2a", "wcag2aa", "wcag21a", "wcag21aa"] },
        });
        return found.flatMap((v) => v.nodes.map((node) => `${v.id}: ${node.target.join(" ")}: ${v.help}`));
    });
}

// The page's layout, as the tests look at it: the page's and the
// console's widths, and where the console, the buttons under it and the
// line being typed are.
export const layout = () =>
    page.evaluate(() => {
        const rect = (element) => element.getBoundingClientRect().toJSON();
        const box = document.getElementById("console");
        return {
            width: window.innerWidth,
            height: window.innerHeight,
            pageWidth: document.documentElement.scrollWidth,
            box: rect(box),
            inner: box.clientWidth,
            textWidth: box.scrollWidth,
            below: rect(document.getElementById("run")),
            status: rect(document.getElementById("status")),
            lines:
                (box.clientHeight -
                    parseFloat(getComputedStyle(box).paddingTop) -
                    parseFloat(getComputedStyle(box).paddingBottom)) /
                parseFloat(getComputedStyle(box).lineHeight),
            field: rect(document.getElementById("field")),
        };
    });

export const focused = () => page.evaluate(() => document.activeElement.id);

// Opens the browser on the page, at the desktop's size, its first run
// waiting for input.
export async function setUp() {
    server = await serve(path.resolve(options.page));
    base = options.file ? pathToFileURL(path.resolve(options.file)).href : server.base;
    browser = await launch(options.browser, options.executable, options["node-modules"]);
    page = await browser.newPage();
    await page.viewport(...DESKTOP);
    await page.goto(base);
    await waitFor("reading");
}

export async function tearDown() {
    await browser?.close();
    server?.close();
}
