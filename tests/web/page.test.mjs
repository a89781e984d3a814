// The page in a real browser, driven as a person drives it: for rows of the
// console tests, it waits for each prompt to show, types the reply and
// presses Enter (or Ctrl-D where the input ends without a newline, and at
// the end of input), then compares standard output byte for byte, the exit
// status and the terminal's text with what the console gives. Also: a run
// again, Ctrl-C, editing a line, a pasted block of lines, and that the page
// asks nothing of any address outside its own folder and logs no error.
//
//   node page.test.mjs --page DIR --node-modules DIR --browser chromium|firefox
//       --executable PATH --python PATH [--screenshot FILE]
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { readFile } from "node:fs/promises";
import { createServer } from "node:http";
import { createRequire } from "node:module";
import path from "node:path";
import { after, before, describe, test } from "node:test";
import { fileURLToPath } from "node:url";
import { parseArgs } from "node:util";

const { values: options } = parseArgs({
    options: {
        page: { type: "string" },
        "node-modules": { type: "string" },
        browser: { type: "string" },
        executable: { type: "string" },
        python: { type: "string" },
        screenshot: { type: "string" },
    },
});
const here = path.dirname(fileURLToPath(import.meta.url));
const puppeteer = createRequire(path.join(options["node-modules"], "index.js"))("puppeteer-core");
const CASES = JSON.parse(execFileSync(options.python, [path.join(here, "..", "web_cases.py")], { encoding: "utf8" }));

// Where each program waits: right after one of its prompts.
const PROMPTS = {
    findkey: ["enter the size ", "enter the element in array\n"],
    spaceamp: ["enter the string\n"],
    evenloop: [],
    charsum: [],
};
const TIMEOUT = 20_000; // for anything the page should do at once

// A static file server for the page's folder, as any other would serve
// it: no special headers.
const TYPES = { ".html": "text/html", ".js": "text/javascript", ".mjs": "text/javascript", ".css": "text/css",
    ".wasm": "application/wasm", ".png": "image/png" };
function serve(folder) {
    const server = createServer(async (request, response) => {
        const name = decodeURIComponent(new URL(request.url, "http://host").pathname);
        const file = path.join(folder, name.endsWith("/") ? name + "index.html" : name);
        try {
            if (!file.startsWith(folder + path.sep)) throw new Error("outside");
            const body = await readFile(file);
            response.writeHead(200, { "Content-Type": TYPES[path.extname(file)] ?? "application/octet-stream" });
            response.end(body);
        } catch {
            response.writeHead(404);
            response.end();
        }
    });
    return new Promise((resolve) => server.listen(0, "127.0.0.1", () => resolve(server)));
}

const latin1 = (text) => Buffer.from(text, "latin1");
// The terminal's text as the page reports it: lines without trailing blanks.
const screenText = (transcript) => transcript.split("\n").map((line) => line.trimEnd()).join("\n").trimEnd();

let browser;
let page;
let server;
let base;
const requests = [];
const errors = [];

async function state() {
    return page.evaluate(() => document.body.dataset.state);
}

async function waitFor(...states) {
    await page.waitForFunction((wanted) => wanted.includes(document.body.dataset.state),
        { timeout: TIMEOUT }, states);
    return state();
}

const stdout = async () => Buffer.from(await page.evaluate(() => window.dialogues.stdout()));
const text = () => page.evaluate(() => window.dialogues.text());

async function ctrl(key) {
    await page.keyboard.down("Control");
    await page.keyboard.press(key);
    await page.keyboard.up("Control");
}

// Starts `program` from its button and waits until it runs.
async function start(program) {
    await page.click(`[data-program="${program}"]`);
    await page.waitForFunction((name) => document.getElementById("about").textContent.startsWith(name + " "),
        { timeout: TIMEOUT }, program);
}

// Types the row's input as a person would, a line at each wait, and checks
// that each wait comes right after a prompt, with all of the output so far
// on screen. Gives the transcript of the terminal: output and echo.
async function converse(row) {
    const want = row.output === null ? null : latin1(row.output);
    const lines = row.input.match(/[^\n]*\n|[^\n]+$/g) ?? [];
    let transcript = "";
    let shown = 0; // bytes of standard output in the transcript
    const atWait = async () => {
        const out = await stdout();
        assert.ok(want === null || want.subarray(0, out.length).equals(out),
            `waits having written ${JSON.stringify(out.toString("latin1"))}, which the console does not write`);
        assert.ok(PROMPTS[row.program].some((prompt) => out.toString("latin1").endsWith(prompt)),
            `waits without a prompt last: ${JSON.stringify(out.toString("latin1").slice(-40))}`);
        transcript += out.subarray(shown).toString("latin1");
        shown = out.length;
    };
    const timed = () => waitFor("reading", "ended");
    for (const line of lines) {
        if (await timed() === "ended") break;
        await atWait();
        const typed = line.replace(/\n$/, "");
        await page.keyboard.type(typed);
        transcript += typed;
        if (line.endsWith("\n")) {
            await page.keyboard.press("Enter");
            transcript += "\n";
        } else {
            await ctrl("KeyD"); // what is typed, without a newline
        }
    }
    while (await timed() === "reading") { // the input has ended
        await atWait();
        await ctrl("KeyD");
    }
    return transcript + (await stdout()).subarray(shown).toString("latin1");
}

// findkey asked for 2,000,000,000 values, with the input ended: it writes
// prompts without end, and the page stays responsive, as output waits for
// the screen. Gives once a megabyte of them is out.
async function flood() {
    await start("findkey");
    await waitFor("reading");
    await page.keyboard.type("2000000000");
    await page.keyboard.press("Enter");
    await waitFor("reading");
    await ctrl("KeyD");
    await page.waitForFunction(() => window.dialogues.stdout().length > 1 << 20, { timeout: TIMEOUT });
}

async function exitStatus() {
    return page.evaluate(() => document.body.dataset.exit);
}

before(async () => {
    server = await serve(path.resolve(options.page));
    base = `http://127.0.0.1:${server.address().port}/`;
    browser = await puppeteer.launch({
        browser: options.browser === "firefox" ? "firefox" : "chrome",
        executablePath: options.executable,
        headless: true,
        // Chromium as root, and with nothing of its own to fetch: this
        // machine's network is closed, and the page must need none.
        args: options.browser === "firefox" ? [] : ["--no-sandbox", "--disable-gpu",
            "--disable-background-networking", "--disable-component-update", "--disable-sync", "--no-first-run"],
    });
    page = await browser.newPage();
    await page.setViewport({ width: 1000, height: 800 });
    page.on("request", (request) => requests.push(request.url()));
    page.on("console", (message) => message.type() === "error" && errors.push(message.text()));
    page.on("pageerror", (error) => errors.push(String(error)));
    await page.goto(base, { waitUntil: "load" });
    await waitFor("reading");
});

after(async () => {
    await browser?.close();
    server?.close();
});

describe(`the page in ${options.browser}`, () => {
    test("opens on findkey, its first prompt shown", async () => {
        assert.equal(await text(), "enter the size");
        assert.equal((await stdout()).toString("latin1"), "enter the size ");
    });

    for (const row of CASES) {
        test(`${row.program}: ${row.name}`, async () => {
            await start(row.program);
            const transcript = await converse(row);
            assert.equal((await stdout()).toString("latin1"), row.output, "standard output");
            assert.equal(await exitStatus(), String(row.status), "exit status");
            assert.equal(await text(), screenText(transcript), "the terminal's text");
            const told = await page.$eval("#status", (element) => element.textContent);
            assert.equal(told, `${row.program} ended with exit status ${row.status}.`);
        });
    }

    test("a finished dialogue, and the same program run again", async () => {
        await start("findkey");
        await converse({ program: "findkey", input: "3\n7\n45\n9\n", output: null });
        if (options.screenshot) await page.screenshot({ path: options.screenshot });
        await page.click("#again");
        await waitFor("reading");
        assert.equal(await text(), "enter the size");
        await page.keyboard.type("1");
        await page.keyboard.press("Enter");
        await waitFor("reading");
        await page.keyboard.type("45");
        await page.keyboard.press("Enter");
        await waitFor("ended");
        assert.equal(await text(), "enter the size 1\nenter the element in array\n45\nelement 45 found at 1 position");
        assert.equal(await exitStatus(), "0");
    });

    test("Backspace edits the line before Enter sends it", async () => {
        await start("spaceamp");
        await waitFor("reading");
        await page.keyboard.type("a b!");
        await page.keyboard.press("Backspace");
        await page.keyboard.type(" c");
        await page.keyboard.press("Enter");
        await waitFor("ended");
        assert.equal((await stdout()).toString("latin1"),
            "enter the string\noriginal string is a b c\nnew string is a&b&c\n");
        assert.equal(await text(), "enter the string\na b c\noriginal string is a b c\nnew string is a&b&c");
    });

    test("Ctrl-C stops a program that waits", async () => {
        await start("findkey");
        await waitFor("reading");
        await page.keyboard.type("12");
        await ctrl("KeyC");
        await waitFor("ended");
        assert.equal(await exitStatus(), "stopped");
        assert.equal(await text(), "enter the size 12^C");
        assert.match(await page.$eval("#status", (element) => element.textContent), /stopped by Ctrl-C/);
    });

    test("Ctrl-C stops a program that writes without end", async () => {
        await flood();
        await ctrl("KeyC");
        await waitFor("ended");
        assert.equal(await exitStatus(), "stopped");
    });

    test("another program picked while one writes without end has the screen to itself", async () => {
        await flood();
        await start("charsum");
        await waitFor("ended");
        assert.equal(await text(), " sum= 99");
        assert.equal(await exitStatus(), "0");
    });

    // Firefox gives a scripted paste event no clipboard data, and pastes
    // nothing on a scripted Ctrl+V.
    const noScriptedPaste = options.browser === "firefox" && "Firefox pastes nothing that a script sends";
    test("a pasted block of lines is read as typed lines are", { skip: noScriptedPaste }, async () => {
        await start("findkey");
        await waitFor("reading");
        await page.evaluate(() => {
            const data = new DataTransfer();
            data.setData("text/plain", "3\n7\n45\n9\n");
            document.querySelector("#terminal textarea")
                .dispatchEvent(new ClipboardEvent("paste", { clipboardData: data, bubbles: true, cancelable: true }));
        });
        await waitFor("ended");
        const prompt = "enter the element in array\n";
        assert.equal((await stdout()).toString("latin1"),
            "enter the size " + prompt.repeat(3) + "element 45 found at 2 position");
        // As at a terminal: the pasted lines are echoed as they come, before
        // the program reads them.
        assert.equal(await text(), "enter the size 3\n7\n45\n9\n" + prompt.repeat(3) + "element 45 found at 2 position");
    });

    test("once open, every program runs with the network gone", async () => {
        await page.setOfflineMode(true);
        try {
            for (const row of CASES.filter((row) => row.name === "empty input")) {
                await start(row.program);
                await converse(row);
                assert.equal((await stdout()).toString("latin1"), row.output, row.program);
            }
        } finally {
            await page.setOfflineMode(false);
        }
    });

    test("Escape leaves the terminal for the page's controls", async () => {
        await start("charsum");
        await waitFor("ended");
        await start("findkey");
        await waitFor("reading");
        await page.keyboard.press("Escape");
        assert.equal(await page.evaluate(() => document.activeElement.dataset.program), "findkey");
    });

    test("the page's marks, for the record (not checked)", async () => {
        // From the start of the page's navigation to the first prompt on
        // screen, and from each line handed over to the next prompt.
        const times = await page.evaluate(() => {
            const marks = performance.getEntriesByType("mark");
            const prompts = marks.filter((mark) => mark.name === "prompt");
            const turns = marks.flatMap((mark, i) => mark.name === "input" && marks[i + 1]?.name === "prompt"
                ? [marks[i + 1].startTime - mark.startTime] : []);
            return { first: prompts[0].startTime, turns: turns.sort((a, b) => a - b) };
        });
        const { first, turns } = times;
        console.log(`# ${options.browser}: first prompt ${first.toFixed(0)} ms after the page was asked for; `
            + `Enter to the next prompt: median ${turns[turns.length >> 1].toFixed(1)} ms, `
            + `most ${turns.at(-1).toFixed(1)} ms, over ${turns.length} lines`);
    });

    test("nothing is asked of any address outside the page's folder", () => {
        // (A data: address is no request: its bytes are in the address.)
        const outside = requests.filter((url) => !url.startsWith(base) && !url.startsWith("data:"));
        assert.deepEqual(outside, []);
    });

    test("no error in the browser's console", () => {
        assert.deepEqual(errors, []);
    });
});
