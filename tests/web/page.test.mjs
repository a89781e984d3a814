// The page in a real browser, driven as a person drives it: for rows of the
// console tests, it waits for each prompt to show, types the reply and
// presses Enter (or Ctrl-D where the input ends without a newline, and at
// the end of input), then compares standard output byte for byte, the exit
// status and the console's text with what the console gives. Also: a run
// again, Ctrl-C, editing a line and recalling one, a pasted block of
// lines, the buttons that stand for Ctrl-D and Ctrl-C, text put in without
// keys; the page at a phone's width, held either way, and with its text
// zoomed; a program picked while the page or another program loads; the
// page served offline once opened, and updated to a new build; what the
// live regions say while a dialogue is typed, and the accessibility tree;
// no accessibility violation that axe-core finds, in each state; and that
// the page asks nothing of any address outside its own folder and logs no
// error. The same tests run in Chromium, Firefox and WebKit; a step that an
// engine cannot be made to take is skipped, with the reason.
//
//   node page.test.mjs --page DIR --node-modules DIR --browser chromium|firefox|webkit
//       --executable PATH --python PATH [--screenshots DIR]
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { cp, mkdtemp, readFile, rm, writeFile } from "node:fs/promises";
import { tmpdir } from "node:os";
import path from "node:path";
import { after, before, describe, test } from "node:test";
import { fileURLToPath } from "node:url";
import { crc32 } from "node:zlib";
import { parseArgs } from "node:util";

import { CHARACTERS, LINES } from "../../web/transcript.js";
import { BOUND as INPUT } from "../../web/line-discipline.js";
import { KEPT } from "../../web/output-record.js";
import { CANNOT, launch } from "./browsers.mjs";
import { FRAME, serve, stopServer } from "./serve.mjs";

const { values: options } = parseArgs({
    options: {
        page: { type: "string" },
        "node-modules": { type: "string" },
        browser: { type: "string" },
        executable: { type: "string" },
        python: { type: "string" },
        screenshots: { type: "string" },
    },
});
const cannot = CANNOT[options.browser];
const here = path.dirname(fileURLToPath(import.meta.url));
const CASES = JSON.parse(execFileSync(options.python, [path.join(here, "..", "web_cases.py")], { encoding: "utf8" }));
const AXE = await readFile(path.join(options["node-modules"], "axe-core", "axe.min.js"), "utf8");

// Where each program waits: right after one of its prompts (a program
// that reads no input never waits).
const LISTED = JSON.parse(await readFile(path.join(here, "..", "..", "programs.json"), "utf8"));
const PROMPTS = Object.fromEntries(LISTED.map(({ name }) => [name, []]));
Object.assign(PROMPTS, { findkey: ["enter the size ", "enter the element in array\n"], spaceamp: ["enter the string\n"] });
assert.deepEqual(LISTED.filter((p) => p.reads_input).map((p) => p.name), ["findkey", "spaceamp"], "the prompts of each that reads");
const DESKTOP = [1000, 800];
const PHONE = [375, 740];

const latin1 = (text) => Buffer.from(text, "latin1");
// The console's text as the page reports it: lines without trailing blanks.
const screenText = (transcript) => transcript.split("\n").map((line) => line.trimEnd()).join("\n").trimEnd();

let browser;
let page;
let server;

async function state() {
    return page.evaluate(() => document.body.dataset.state);
}

async function waitFor(...states) {
    await page.waitFor((wanted) => wanted.includes(document.body.dataset.state), states);
    return state();
}

const stdout = async () => Buffer.from(await page.evaluate(() => window.dialogues.stdout()));
const text = () => page.evaluate(() => window.dialogues.text());
const told = () => page.evaluate(() => document.getElementById("status").textContent);

// Starts `program` from its button and waits until it runs.
async function start(program) {
    await page.click(`[data-program="${program}"]`);
    await page.waitFor((name) => document.getElementById("about").textContent.startsWith(name + " "), program);
}

// Types the row's input as a person would, a line at each wait, and checks
// that each wait comes right after a prompt, with all of the output so far
// on screen. Gives the transcript of the console: output and echo.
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
        await page.type(typed);
        transcript += typed;
        if (line.endsWith("\n")) {
            await page.press("Enter");
            transcript += "\n";
        } else {
            await page.ctrl("KeyD"); // what is typed, without a newline
        }
    }
    while (await timed() === "reading") { // the input has ended
        await atWait();
        await page.ctrl("KeyD");
    }
    return transcript + (await stdout()).subarray(shown).toString("latin1");
}

// Runs a row and checks all that it shows.
async function check(row) {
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
async function flood() {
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
const paste = (text) => page.evaluate((t) => {
    const data = new DataTransfer();
    data.setData("text/plain", t);
    const pasted = new ClipboardEvent("paste", { clipboardData: data, bubbles: true, cancelable: true });
    if (document.getElementById("field").dispatchEvent(pasted)) document.execCommand("insertText", false, t);
}, text);

async function exitStatus() {
    return page.evaluate(() => document.body.dataset.exit);
}

const screenshot = (name) => options.screenshots
    && page.screenshot(path.join(options.screenshots, `screenshot-${options.browser}${name}.png`));

// Waits until the page has loaded its four programs, as it does ahead, so
// that stopping the server it came from cuts no load off (an error in the
// browser's console).
const programsLoaded = () => page.waitFor(() => import(new URL("programs.js", location.href))
    .then(({ PROGRAMS, program }) => Promise.allSettled(PROGRAMS.map(program))).then(() => true));

// Runs `body(own, release)` with a server of the test's own, `own`, which
// holds back the files that `holds` names (the page's code, unless
// told otherwise) until `release()`; then stops it and opens the tests'
// page again, at the desktop's size. The service worker that the page
// registers from that server, and the programs that it loads ahead, are
// waited for first, as the server's end would cut them off (an error in
// the browser's console).
async function withOwnServer(holds, body) {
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
        await page.goto(server.base);
        await page.viewport(...DESKTOP);
        await waitFor("reading");
    }
}

// The violations of WCAG 2.1 A and AA that axe-core finds in the page as it
// is now, as "rule: element" lines.
async function violations() {
    if (!await page.evaluate(() => Boolean(window.axe))) await page.inject(AXE);
    return page.evaluate(async () => {
        const { violations: found } = await window.axe.run(document,
            { runOnly: { type: "tag", values: ["wcag2a", "wcag2aa", "wcag21a", "wcag21aa"] } });
        return found.flatMap((v) => v.nodes.map((node) => `${v.id}: ${node.target.join(" ")}: ${v.help}`));
    });
}

// The page's layout, as the tests look at it: the page's and the
// console's widths, and where the console, the buttons under it and the
// line being typed are.
const layout = () => page.evaluate(() => {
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
        lines: (box.clientHeight - parseFloat(getComputedStyle(box).paddingTop) - parseFloat(getComputedStyle(box).paddingBottom))
            / parseFloat(getComputedStyle(box).lineHeight),
        field: rect(document.getElementById("field")),
    };
});

const focused = () => page.evaluate(() => document.activeElement.id);

before(async () => {
    server = await serve(path.resolve(options.page));
    browser = await launch(options.browser, options.executable, options["node-modules"]);
    page = await browser.newPage();
    await page.viewport(...DESKTOP);
    await page.goto(server.base);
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

    describe("the console's dialogues", () => {
        for (const row of CASES) test(`${row.program}: ${row.name}`, () => check(row));
    });

    test("a finished dialogue, and the same program run again", async () => {
        await start("findkey");
        await converse({ program: "findkey", input: "3\n7\n45\n9\n", output: null });
        // What a screen reader reads.
        assert.match(await page.evaluate(() => document.getElementById("transcript").textContent),
            /element 45 found at 2 position$/);
        await screenshot("");
        await page.click("#again");
        await waitFor("reading");
        assert.equal(await text(), "enter the size");
        assert.match(await page.evaluate(() => window.dialogues.text(true)),
            /enter the element in array\n9\nelement 45 found at 2 position\n\[findkey ended with exit status 0\]\nenter the size$/,
            "the run before stays above, with how it ended");
        await page.type("1");
        await page.press("Enter");
        await waitFor("reading");
        await page.type("45");
        await page.press("Enter");
        await waitFor("ended");
        assert.equal(await text(), "enter the size 1\nenter the element in array\n45\nelement 45 found at 1 position");
        assert.equal(await exitStatus(), "0");
        // Picked again, the program is told of as running at once, not as
        // ended until the screen has caught up.
        assert.deepEqual(await page.evaluate(() => {
            document.querySelector('[data-program="findkey"]').click();
            return [document.body.dataset.state, document.getElementById("status").textContent];
        }), ["running", "findkey is running."]);
        await waitFor("reading");
    });

    test("Backspace edits the line before Enter sends it", async () => {
        await start("spaceamp");
        await waitFor("reading");
        await page.type("a b!");
        await page.press("Backspace");
        await page.type(" c");
        await page.press("Enter");
        await waitFor("ended");
        assert.equal((await stdout()).toString("latin1"),
            "enter the string\noriginal string is a b c\nnew string is a&b&c\n");
        assert.equal(await text(), "enter the string\na b c\noriginal string is a b c\nnew string is a&b&c");
    });

    test("Ctrl-C stops a program that waits", async () => {
        await start("findkey");
        await waitFor("reading");
        await page.type("12");
        await page.ctrl("KeyC");
        await waitFor("ended");
        assert.equal(await exitStatus(), "stopped");
        assert.equal(await text(), "enter the size 12^C");
        assert.match(await told(), /stopped by Ctrl-C/);
    });

    test("Ctrl-C stops a program that writes without end", async () => {
        await flood();
        await page.ctrl("KeyC");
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

    test("what the page keeps of a flood and of a long insertion stays within its bound", async () => {
        await flood();
        await page.waitFor(() => window.dialogues.output().total > 2 << 20);
        await page.ctrl("KeyC");
        await waitFor("ended");
        const { total, crc32: digest } = await page.evaluate(() => window.dialogues.output());
        const kept = await page.evaluate(() => window.dialogues.kept());
        assert.ok(kept.output <= KEPT, `${kept.output} bytes of output kept`);
        const prompt = "enter the element in array\n";
        const all = Buffer.from(("enter the size 2000000000\n" + prompt.repeat(Math.ceil(total / prompt.length)))
            .replace("2000000000\n", "").slice(0, total), "latin1");
        assert.equal(digest, crc32(all), "the CRC-32 of all the output");
        assert.deepEqual(await stdout(), all.subarray(total - kept.output), "the last bytes");

        const shown = await page.evaluate(() => document.getElementById("transcript").textContent);
        assert.ok(shown.split("\n").length <= LINES + 1 && shown.length <= CHARACTERS,
            `the transcript keeps ${shown.split("\n").length} lines, ${shown.length} characters`);

        // The input's bound is in the UTF-8 bytes that the program reads:
        // the characters that would take it past the bound are refused,
        // whatever their width; a newline still fits.
        for (const [c, width] of [["x", 1], ["\u00e9", 2], ["\u20ac", 3], ["\u{1F600}", 4]]) {
            const taken = Math.floor((INPUT - 1) / width);
            await start("spaceamp");
            await waitFor("reading");
            await page.insertText(c.repeat(taken + 1000));
            await page.waitFor(() => window.dialogues.text().includes("[input full: 1,000 characters refused]"));
            assert.equal((await page.evaluate(() => window.dialogues.kept())).input, taken * width, `input kept, ${c}`);
            await page.press("Enter");
            await waitFor("ended");
            assert.equal((await page.evaluate(() => window.dialogues.output())).total,
                "enter the string\n".length + 2 * taken * width + "original string is \nnew string is \n".length, c);
        }
    });

    test("the buttons under the console end the input and stop the program", async () => {
        await start("spaceamp");
        await waitFor("reading");
        await page.type("a b");
        await page.click("#eof"); // hands over "a b" without a newline
        await waitFor("reading");
        await page.click("#eof"); // at the start of a line: the end of input
        await waitFor("ended");
        assert.equal((await stdout()).toString("latin1"), "enter the string\noriginal string is a b\nnew string is a&b\n");
        assert.equal(await page.evaluate(() => document.getElementById("eof").disabled), true, "off once ended");
        await start("findkey");
        await waitFor("reading");
        await page.type("4");
        await page.click("#stop");
        await waitFor("ended");
        assert.equal(await exitStatus(), "stopped");
        assert.equal(await text(), "enter the size 4^C");
    });

    test("the buttons under the console work from the keyboard", async () => {
        await start("spaceamp");
        await waitFor("reading");
        await page.type("a b");
        await page.evaluate(() => document.getElementById("eof").focus());
        await page.press("Enter"); // hands over "a b", and spaceamp reads on to the end of the line
        await page.waitFor(() => window.dialogues.text().endsWith("a b") && document.body.dataset.state === "reading");
        await page.press("Tab");
        assert.equal(await page.evaluate(() => document.activeElement.id), "stop");
        await page.press(" ");
        await waitFor("ended");
        assert.equal(await exitStatus(), "stopped");
        assert.equal(await text(), "enter the string\na b^C");
        assert.equal(await page.evaluate(() => document.activeElement.id), "again", "the focus on a button that shows");
    });

    describe("keys typed past the end start nothing and leave the answer on screen", () => {
        const answer = "enter the size 1 -18 .\nenter the element in array\nelement not found";
        const typedOn = async () => {
            await start("findkey");
            await waitFor("reading");
            await page.type("1 -18 .");
            await page.press("Enter");
            await waitFor("ended");
        };
        // A run starts in the handler of the key or tap that starts it,
        // and the page's state says so then: after a frame, for the screen
        // to show what the keys did, the state and text tell.
        const frame = () => page.waitFor(() => new Promise((resolve) => requestAnimationFrame(() => resolve(true))));
        const unchanged = async () => {
            await frame();
            assert.equal(await state(), "ended");
            assert.equal(await text(), answer);
            assert.equal((await stdout()).toString("latin1"), "enter the size enter the element in array\nelement not found");
        };

        test("Enter, text and Ctrl-D in the field", async () => {
            await typedOn();
            assert.equal(await focused(), "field", "the field keeps the focus");
            await page.press("Enter");
            await page.type("-51");
            await page.press("Enter");
            await page.ctrl("KeyD");
            await unchanged();
        });

        test("a second tap on End input, or on Stop", { skip: cannot.touch }, async () => {
            await page.viewport(...PHONE, true);
            try {
                await start("spaceamp");
                await waitFor("reading");
                await page.type("x y");
                await page.press("Enter");
                await waitFor("ended");
                await page.tap("#eof");
                await page.tap("#stop");
                await frame();
                assert.equal(await state(), "ended");
                assert.equal(await text(), "enter the string\nx y\noriginal string is x y\nnew string is x&y");
            } finally {
                await page.viewport(...DESKTOP);
            }
        });

        test("Escape, then Enter, runs the program again below the answer", async () => {
            await typedOn();
            await page.press("Escape");
            assert.equal(await focused(), "again");
            await page.press("Enter");
            await waitFor("reading");
            assert.equal(await text(), "enter the size");
            assert.ok((await page.evaluate(() => window.dialogues.text(true)))
                .endsWith(`${answer}\n[findkey ended with exit status 0]\nenter the size`));
        });
    });

    test("a pasted block of lines is read as typed lines are, what follows the last newline left in the field",
        { skip: cannot.paste }, async () => {
            await start("findkey");
            await waitFor("reading");
            await paste("3\n7\n45\n9");
            await page.waitFor(() => window.dialogues.text().endsWith("\n9"));
            await page.press("Enter");
            await waitFor("ended");
            const prompt = "enter the element in array\n";
            assert.equal((await stdout()).toString("latin1"),
                "enter the size " + prompt.repeat(3) + "element 45 found at 2 position");
            // As at a terminal: the pasted lines are echoed as they come, before
            // the program reads them.
            assert.equal(await text(), "enter the size 3\n7\n45\n" + prompt.repeat(3) + "9\nelement 45 found at 2 position");
        });

    describe("lines put in at once reach the program, each in its turn", () => {
        const INSERTED = [
            // program, text put in at once, the link of what was given, the console's text
            ["spaceamp", "one two\nthree", "#spaceamp:one+two/",
                "enter the string\none two\noriginal string is one two\nnew string is one&two"],
            ["findkey", "3\n7\n45\n", "#findkey:3/7/45/",
                "enter the size 3\n7\n45\nenter the element in array\nenter the element in array\n"
                + "enter the element in array"],
            ["findkey", "2\n\n45\n9", "#findkey:2//45/",
                "enter the size 2\n\n45\nenter the element in array\nenter the element in array\n9"],
        ];
        for (const [program, put, fragment, shown] of INSERTED) {
            test(`${program}: ${JSON.stringify(put)} as one insertion (a suggestion, dictation)`, { skip: cannot.lines },
                async () => {
                    await start(program);
                    await waitFor("reading");
                    await page.insertText(put);
                    await page.waitFor((want) => window.dialogues.text() === want, shown);
                    assert.equal(await page.evaluate(() => window.dialogues.link()), server.base + fragment);
                    await page.ctrl("KeyC");
                    await waitFor("ended");
                });
        }

        test("a paste far beyond the input's bound is refused once, on a line of its own, and the status says so",
            { skip: cannot.paste }, async () => {
                const put = ["3", ...Array.from({ length: 100_000 }, (_, i) => String(i + 1))].join("\n") + "\n";
                await start("findkey");
                await waitFor("reading");
                await page.evaluate(() => {
                    window.statuses = [];
                    const status = document.getElementById("status");
                    new MutationObserver(() => window.statuses.push(status.textContent))
                        .observe(status, { childList: true, characterData: true, subtree: true });
                });
                await paste(put);
                await waitFor("ended");
                const shown = await page.evaluate(() => window.dialogues.text(true));
                const notes = shown.match(/\[input full[^\]]*\]/g);
                assert.equal(notes.length, 1, notes.slice(0, 3).join(", "));
                const [line, taken, refused] = /^\[input full: ([\d,]+) characters taken, ([\d,]+) refused\]$/m.exec(shown)
                    ?? assert.fail(`the note stands on a line of its own: ${notes[0]}`);
                const number = (words) => Number(words.replaceAll(",", ""));
                assert.equal(number(taken) + number(refused), put.length);
                // (The bound's worth, and the count, which findkey read as it came.)
                assert.ok(Math.abs(number(taken) - INPUT) < 10, `${taken} characters taken`);
                assert.deepEqual(await page.evaluate(() => window.statuses),
                    [`${line.slice(1, -1).replace("input full", "The input is full")}.`, "findkey ended with exit status 0."]);
                assert.ok(shown.endsWith(`${line}\n${"enter the element in array\n".repeat(3)}element not found`),
                    "the dialogue's end on screen, after the note");
            });
    });

    test("a line is edited as in a text field: the arrows, Home, End, Delete and the word moves", async () => {
        await start("spaceamp");
        await waitFor("reading");
        await page.type("b d");
        await page.press("Home");
        await page.type("a ");
        await page.press("End");
        await page.type(" f");
        await page.press("ArrowLeft");
        await page.press("ArrowLeft");
        await page.type(" e"); // a b d e| f
        await page.ctrl("ArrowLeft"); // a b d |e f
        await page.press("Delete");
        await page.type("E");
        await page.press("Enter");
        await waitFor("ended");
        assert.equal((await stdout()).toString("latin1"),
            "enter the string\noriginal string is a b d E f\nnew string is a&b&d&E&f\n");
    });

    test("Up and Down recall the lines typed before; Down past the last gives back the line being typed", async () => {
        await start("findkey");
        for (const line of ["3", "7"]) {
            await waitFor("reading");
            await page.type(line);
            await page.press("Enter");
        }
        await waitFor("reading");
        await page.type("4");
        for (const key of ["ArrowUp", "ArrowUp", "ArrowDown", "ArrowDown"]) await page.press(key);
        await page.type("5");
        await page.press("Enter");
        await waitFor("reading");
        await page.press("ArrowUp");
        await page.press("Enter");
        await waitFor("ended");
        const prompt = "enter the element in array\n";
        assert.equal(await text(), `enter the size 3\n${prompt}7\n${prompt}45\n${prompt}45\nelement 45 found at 2 position`);
    });

    test("Tab and Shift-Tab move the focus as in a form; Esc and Ctrl-U clear the line", async () => {
        await start("findkey");
        await waitFor("reading");
        await page.type("12");
        await page.press("Escape");
        assert.equal(await text(), "enter the size");
        await page.type("34");
        await page.ctrl("KeyU");
        assert.equal(await text(), "enter the size");
        await page.press("Tab");
        assert.equal(await focused(), "eof");
        await page.ctrl("Tab", "Shift");
        assert.equal(await focused(), "field");
        await page.type("0");
        await page.press("Enter");
        await waitFor("ended");
        assert.equal(await text(), "enter the size 0\nelement not found");
    });

    test("a selection of the transcript copies its text, and Ctrl-C then copies and stops nothing", async () => {
        await start("findkey");
        await waitFor("reading");
        await page.type("2");
        await page.press("Enter");
        await waitFor("reading");
        const selected = await page.evaluate(() => {
            document.activeElement.blur();
            const range = document.createRange();
            range.selectNodeContents(document.getElementById("transcript").lastElementChild);
            getSelection().removeAllRanges();
            getSelection().addRange(range);
            return getSelection().toString();
        });
        assert.equal(selected.trimEnd(), "enter the size 2\nenter the element in array");
        await page.ctrl("KeyC");
        await page.evaluate(() => document.getElementById("field").focus());
        await page.type("45");
        await page.evaluate(() => document.getElementById("field").select());
        await page.ctrl("KeyC"); // the field's own selection
        await new Promise((resolve) => setTimeout(resolve, 100));
        assert.equal(await state(), "reading", "not stopped");
        await page.press("End");
        await page.press("Enter");
        await waitFor("reading");
        await page.ctrl("KeyC"); // nothing selected: the program stops
        await waitFor("ended");
        assert.equal(await exitStatus(), "stopped");
    });

    // Every change to an element that a screen reader may announce
    // (aria-live, role=status, role=log), in order: which region, and the
    // text added where it is announced (not under aria-hidden, nor in a
    // region whose aria-live is off).
    test("the live regions announce the program's words alone, and its end after its last words", async () => {
        await start("charsum");
        await waitFor("ended");
        await page.evaluate(() => {
            window.announced = [];
            const spoken = (node, root) => {
                for (let at = node instanceof Element ? node : node.parentElement; at && at !== root; at = at.parentElement) {
                    if (at.getAttribute("aria-hidden") === "true") return false;
                }
                return root.getAttribute("aria-live") !== "off";
            };
            const regions = document.querySelectorAll("[aria-live], [role=status], [role=log]");
            for (const region of regions) {
                new MutationObserver((records) => {
                    for (const record of records) {
                        // (Text taken out of a node is not announced: only text put in.)
                        const added = record.type !== "characterData" ? [...record.addedNodes]
                            : record.target.data.length > record.oldValue.length ? [record.target] : [];
                        // (White space alone says nothing.)
                        const text = added.filter((node) => spoken(node, region) && node.textContent.trim() !== "")
                            .map((node) => node.textContent).join("");
                        if (text !== "") window.announced.push([region.id, text]);
                    }
                }).observe(region, { childList: true, subtree: true, characterData: true, characterDataOldValue: true });
            }
        });
        const mark = (line) => page.evaluate((l) => window.announced.push(["typed", l]), line);
        await start("findkey");
        for (const line of ["3", "7", "45", "9"]) {
            await waitFor("reading");
            await mark(line);
            await page.type(line);
            await page.press("Enter");
        }
        await waitFor("ended");
        const prompt = "enter the element in array\n";
        // (What one region says at once or in turn is joined, a line each
        // part; a long text is shortened, so that a failure shows it whole.)
        // A no-break space that makes a prompt asked again differ from the
        // one before, for a screen reader that drops repeats, is not heard.
        const joined = (await page.evaluate(() => window.announced)).map(([region, said]) =>
            [region, said.replace(/\u00a0$/, "")]).reduce((all, [region, said]) => {
            if (all.at(-1)?.[0] === region) all.at(-1)[1] = `${all.at(-1)[1].replace(/\n$/, "")}\n${said}`;
            else all.push([region, said]);
            return all;
        }, []);
        const short = ([region, said]) => [region, said.length <= 80 ? said
            : `${said.slice(0, 40)}…${said.slice(-20)} (${said.split("\n").length} lines)`];
        assert.deepEqual(joined.map(short), [
            ["said", "findkey is running.\nenter the size "],
            ["typed", "3"],
            ["said", prompt],
            ["typed", "7"],
            ["said", prompt],
            ["typed", "45"],
            ["said", prompt],
            ["typed", "9"],
            ["said", "element 45 found at 2 position\nfindkey ended with exit status 0."],
        ]);
    });

    test("the accessibility tree holds the dialogue in the log, and the prompt on the field", { skip: cannot.accessibility },
        async () => {
            await start("findkey");
            await waitFor("reading");
            await page.type("1");
            await page.press("Enter");
            await waitFor("reading");
            // (The description changes only while the field has not the focus.)
            await page.evaluate(() => document.getElementById("stop").focus());
            const tree = await page.accessibilityTree();
            const field = tree.find((node) => node.role === "textbox");
            assert.deepEqual([field.name, field.description], ["Input to findkey", "enter the element in array"]);
            const log = tree.findIndex((node) => node.role === "log");
            assert.ok(log !== -1, "a log");
            const words = tree.slice(log + 1, tree.indexOf(field)).filter((node) => node.role === "StaticText")
                .map((node) => node.name).join("").replace(/\s+/g, " ");
            assert.ok(words.endsWith("enter the size 1 enter the element in array "), JSON.stringify(words));
            assert.ok(!words.includes("[findkey ended"), "the line between runs is not read: the status told it");
            // The echo is in the log, to be read and copied, but not announced:
            // the log is not live, and the region that is holds the prompts alone.
            assert.equal(await page.evaluate(() => document.getElementById("transcript").getAttribute("aria-live")), "off");
            const said = await page.evaluate(() => [...document.getElementById("said").children].map((p) => p.textContent));
            assert.ok(said.at(-2).endsWith("enter the size ") && said.at(-1) === "enter the element in array\n",
                JSON.stringify(said));
        });

    test("text zoomed to 200 % at 640 px wide wraps, and nothing scrolls sideways", async () => {
        await page.viewport(640, 800);
        try {
            await page.evaluate(() => (document.documentElement.style.fontSize = "200%"));
            await start("spaceamp");
            await waitFor("reading");
            const long = "a line longer than the console is wide at this size of text";
            await page.type(long);
            await page.press("Enter");
            await waitFor("ended");
            const at = await layout();
            const where = JSON.stringify(at);
            assert.ok(at.pageWidth <= at.width, `the page scrolls sideways: ${where}`);
            assert.ok(at.textWidth <= at.inner, `the console scrolls sideways: ${where}`);
            assert.ok(at.field.right <= at.box.right, `the field is wider than the console: ${where}`);
        } finally {
            await page.evaluate(() => (document.documentElement.style.fontSize = ""));
            await page.viewport(...DESKTOP);
        }
    });

    // Where the field stands beside the transcript's last character that
    // is not a newline: on its line box and to its right, or on a line
    // below, at the start of the console's line.
    const fieldAfterText = () => page.evaluate(() => {
        const log = document.getElementById("transcript");
        const walker = document.createTreeWalker(log, NodeFilter.SHOW_TEXT);
        let last = null;
        for (let node; (node = walker.nextNode());) if (node.data.replace(/\n+$/, "") !== "") last = node;
        const end = last.data.replace(/\n+$/, "").length;
        const range = document.createRange();
        range.setStart(last, end - 1);
        range.setEnd(last, end);
        const character = [...range.getClientRects()].at(-1);
        const field = document.getElementById("field").getBoundingClientRect();
        const box = document.getElementById("console");
        const start = box.getBoundingClientRect().left + box.clientLeft + parseFloat(getComputedStyle(box).paddingLeft);
        const middle = (field.top + field.bottom) / 2;
        return {
            sameLine: middle > character.top && middle < character.bottom,
            toTheRight: field.left >= character.right - 1,
            below: field.top >= character.bottom - 1,
            atStart: Math.abs(field.left - start) < 1,
            where: JSON.stringify({ character, field, start }),
        };
    });

    describe("the line being typed stands where a console puts it", () => {
        const SIZES = [
            // name, width and height, the text's zoom
            ["the desktop", DESKTOP, ""],
            ["375 px wide", PHONE, ""],
            ["320 px wide", [320, 568], ""],
            ["text zoomed to 200 % at 640 px wide", [640, 800], "200%"],
        ];
        for (const [name, size, zoom] of SIZES) {
            test(`${name}: right after a prompt that ends without a newline, on the next line after one that ends its line`,
                async () => {
                    await page.viewport(...size, size[0] < 400);
                    try {
                        await page.evaluate((z) => (document.documentElement.style.fontSize = z), zoom);
                        await start("findkey");
                        await waitFor("reading");
                        let at = await fieldAfterText();
                        assert.ok(at.sameLine && at.toTheRight, `after "enter the size ": ${at.where}`);
                        await page.type("2");
                        at = await fieldAfterText();
                        assert.ok(at.sameLine && at.toTheRight, `typing: ${at.where}`);
                        await page.press("Enter");
                        await waitFor("reading");
                        at = await fieldAfterText();
                        assert.ok(at.below && at.atStart, `after "enter the element in array\\n": ${at.where}`);
                        await page.ctrl("KeyC");
                        await waitFor("ended");
                    } finally {
                        await page.evaluate(() => (document.documentElement.style.fontSize = ""));
                        await page.viewport(...DESKTOP);
                    }
                });
        }

        test("a line of its own when too little of the prompt's line is left", async () => {
            await start("spaceamp");
            await waitFor("reading");
            await page.type("x".repeat(200));
            await page.ctrl("KeyD"); // handed over without a newline: the line goes on
            await page.waitFor(() => window.dialogues.text().endsWith("x") && document.body.dataset.state === "reading");
            // What is left of the line after the last x, against the room the field needs.
            const { left, room } = await page.evaluate(() => {
                const box = document.getElementById("console");
                const field = document.getElementById("field").getBoundingClientRect();
                const inner = box.getBoundingClientRect().right - box.clientLeft - parseFloat(getComputedStyle(box).paddingRight);
                return { left: inner - field.left, room: 8 * parseFloat(getComputedStyle(box).fontSize) * 0.6 };
            });
            const at = await fieldAfterText();
            if (at.sameLine) assert.ok(left >= room, `the field squeezed into ${left} px: ${at.where}`);
            else assert.ok(at.below && at.atStart, at.where);
            await page.ctrl("KeyC");
            await waitFor("ended");
        });
    });

    describe("a phone's first screen holds the console, the status and the run's buttons", () => {
        const OPENED = [
            // the address's fragment, what the status says
            ["#findkey", /^findkey is running\.$/],
            ["#spaceamp", /^spaceamp is running\.$/],
            ["#findkey:3/7/4", /^This link could not be read/],
        ];
        for (const size of [PHONE, [360, 640]]) {
            for (const [fragment, said] of OPENED) {
                test(`${size.join(" x ")}, opened on ${fragment}`, async () => {
                    await page.viewport(...size, true);
                    try {
                        // (Away first, for the page to open anew: a page of the tests' server that is not the page.)
                        await page.goto(new URL(FRAME, server.base).href);
                        await page.goto(server.base + fragment);
                        await waitFor("reading");
                        assert.match(await told(), said);
                        const at = await layout();
                        const where = JSON.stringify(at);
                        assert.ok(at.status.bottom <= at.height && at.below.bottom <= at.height, `below the fold: ${where}`);
                        assert.ok(at.lines >= 8, `the console holds ${at.lines} lines: ${where}`);
                        assert.ok(at.pageWidth <= at.width, `the page scrolls sideways: ${where}`);
                    } finally {
                        await page.goto(server.base);
                        await page.viewport(...DESKTOP);
                        await waitFor("reading");
                    }
                });
            }
        }
    });

    describe("a file given as input is named before the run's output, as a console shows the command", () => {
        const FILES = [
            // the file's name, how the transcript and the status name it
            ["numbers.txt", '"numbers.txt"'],
            ["a\u202Etxt.exe", '"a" U+202E "txt.exe"'],
        ];
        for (const [name, shown] of FILES) {
            test(name.replace(/[^ -~]/g, (c) => `U+${c.codePointAt(0).toString(16).toUpperCase()}`), async () => {
                await start("findkey");
                await waitFor("reading");
                await page.evaluate((file) => {
                    const data = new DataTransfer();
                    data.items.add(new File(["3 7 45 9"], file));
                    const field = document.getElementById("file");
                    field.files = data.files;
                    field.dispatchEvent(new Event("change"));
                }, name);
                await waitFor("ended");
                const prompt = "enter the element in array\n";
                assert.equal(await text(), `findkey < ${shown}\nenter the size ${prompt.repeat(3)}element 45 found at 2 position`);
                assert.equal((await stdout()).toString("latin1"), `enter the size ${prompt.repeat(3)}element 45 found at 2 position`);
            });
        }
    });

    describe("at a phone's width", () => {
        before(async () => {
            await page.viewport(...PHONE, true);
            await page.waitFor((width) => document.getElementById("console").clientWidth < width, PHONE[0]);
        });
        after(() => page.viewport(...DESKTOP));

        test("the console's lines wrap inside it, upright and turned, at 320 px too; nothing scrolls sideways", async () => {
            for (const [width, height] of [PHONE, [PHONE[1], PHONE[0]], [320, 568], PHONE]) {
                await page.viewport(width, height, true);
                await page.waitFor(() => new Promise((resolve) => requestAnimationFrame(() => resolve(true))));
                await start("spaceamp");
                await waitFor("reading");
                const long = "a line longer than the phone is wide, which wraps as at a console";
                await page.type(long);
                const typing = await layout();
                await page.press("Enter");
                await waitFor("ended");
                assert.equal(await text(), `enter the string\n${long}\noriginal string is ${long}\n`
                    + `new string is ${long.replaceAll(" ", "&")}`, `${width} x ${height}`);
                for (const at of [typing, await layout()]) {
                    const where = `${width} x ${height}: ${JSON.stringify(at)}`;
                    assert.equal(at.width, width, where);
                    assert.ok(at.pageWidth <= at.width, `the page scrolls sideways at ${where}`);
                    assert.ok(at.textWidth <= at.inner, `the console scrolls sideways at ${where}`);
                    assert.ok(at.field.left >= at.box.left && at.field.right <= at.box.right,
                        `the field is wider than the console at ${where}`);
                    assert.ok(at.below.bottom - at.box.top <= at.height,
                        `the console and the buttons under it do not fit in the height at ${where}`);
                }
            }
        });

        test("a tap on the console brings up the keyboard; the buttons keep it up", { skip: cannot.touch }, async () => {
            await start("findkey");
            await waitFor("reading");
            await page.evaluate(() => document.activeElement.blur());
            await page.tap("#console");
            assert.equal(await focused(), "field", "the field has the focus");
            await page.type("45");
            await page.tap("#eof");
            await waitFor("reading");
            assert.equal(await focused(), "field", "the field keeps the focus");
            const at = await layout();
            assert.ok(at.field.top >= at.box.top && at.field.bottom <= at.box.bottom && at.field.bottom <= at.height,
                `the reply line is out of view: ${JSON.stringify(at)}`);
            await page.tap("#stop");
            await waitFor("ended");
            assert.equal(await text(), "enter the size 45^C");
        });

        // Every way that a phone or a desktop puts text in, each between typed
        // keys: the text reaches spaceamp once and in order, and the console
        // echoes it as it was put in. (A composition here ends in an
        // insertion, as a phone's keyboard ends a word.)
        const WAYS = [
            ["keys", false, "typed", (text) => page.type(text)],
            ["an insertion (a suggestion, dictation)", false, "world", (text) => page.insertText(text)],
            ["an insertion from the emoji pad", false, "\u{1F44B}\u00e9", (text) => page.insertText(text)],
            ["a composition ended by an insertion", cannot.composition, "world",
                (text) => page.compose(["w", "wo", "wor"], text)],
            ["a paste", cannot.paste, "pasted words", paste],
        ];
        for (const [way, skip, words, put] of WAYS) {
            test(`text put in by ${way} is read once, as typed`, { skip }, async () => {
                await start("spaceamp");
                await waitFor("reading");
                await page.type("one ");
                await put(words);
                // The next key once the words show, as a person types it.
                await page.waitFor((w) => window.dialogues.text().endsWith(w), words);
                await page.type(" two");
                await page.press("Enter");
                await waitFor("ended");
                const line = `one ${words} two`;
                assert.equal((await stdout()).toString("utf8"),
                    `enter the string\noriginal string is ${line}\nnew string is ${line.replaceAll(" ", "&")}\n`);
                assert.equal(await text(), `enter the string\n${line}\noriginal string is ${line}\n`
                    + `new string is ${line.replaceAll(" ", "&")}`);
            });
        }

        test("a finished dialogue, for the record", async () => {
            await check(CASES.find((row) => row.program === "spaceamp" && row.name === "spaces between words"));
            await screenshot("-phone");
        });
    });

    describe("accessibility: no violation of WCAG 2.1 A and AA that axe-core finds", () => {
        for (const [size, viewport] of [["desktop", DESKTOP], ["phone", PHONE]]) {
            test(`loading, waiting for input and ended, at the ${size}'s width`, async () => {
                await withOwnServer(null, async (loading, release) => {
                    await page.viewport(...viewport, size === "phone");
                    await page.open(loading.base);
                    await page.waitFor(() => document.body?.dataset.state === "loading");
                    assert.deepEqual(await violations(), [], "loading");
                    release();
                    await waitFor("reading");
                    assert.deepEqual(await violations(), [], "waiting for input");
                    await page.click("#console"); // (a page in a frame has not the keyboard until then)
                    await page.type("0");
                    await page.press("Enter");
                    await waitFor("ended");
                    assert.deepEqual(await violations(), [], "ended");
                });
            });
        }
    });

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
        withOwnServer((name) => name.endsWith("/findkey.wasm"), async (loading, release) => {
            await page.goto(loading.base);
            await page.waitFor(() => document.body.dataset.state === "running"); // findkey started, its program held back
            await start("spaceamp");
            await waitFor("reading");
            release();
            // Once findkey's program has come, and a frame after.
            await page.evaluate(() => import(new URL("programs.js", location.href)).then((m) => m.program("findkey")));
            await page.waitFor(() => new Promise((resolve) => requestAnimationFrame(() => resolve(true))));
            assert.equal(await text(), "enter the string");
            assert.equal((await stdout()).toString("latin1"), "enter the string\n");
        }));

    test("a program that could not be loaded is loaded again when it is next asked for, with no error left unhandled", async () => {
        const { loaded, unhandled } = await page.evaluate(async () => {
            const fetchAsUsual = window.fetch;
            // Once each: the first, and one loaded ahead (where no service
            // worker serves the page: one that does holds them all).
            const failing = new Set(["findkey", ...(navigator.serviceWorker?.controller ? [] : ["spaceamp"])]);
            const unhandled = [];
            const tell = (event) => unhandled.push(String(event.reason));
            window.addEventListener("unhandledrejection", tell);
            window.fetch = (url, ...rest) => failing.delete(String(url).match(/(\w+)\.wasm$/)?.[1])
                ? Promise.reject(new TypeError("the network is down")) : fetchAsUsual(url, ...rest);
            try {
                // The programs' module as a page opened anew loads it.
                const { program, PROGRAMS } = await import(new URL(`programs.js?${Date.now()}`, location.href));
                for (let i = 0; failing.size !== 0 && i < 500; i++) await new Promise((resolve) => setTimeout(resolve, 10));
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

    test("once opened, the page and its four programs work with the server gone", (t) =>
        withOwnServer(() => false, async (offline) => {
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
        }));

    test("an installed page updated to a new build: once no page of the old one is open, the new one serves it, "
        + "and the old cache is gone", { skip: cannot.update }, async (t) => {
        const folder = await mkdtemp(path.join(tmpdir(), "page-"));
        await cp(path.resolve(options.page), folder, { recursive: true });
        const own = await serve(folder);
        own.holds = () => false;
        const build = async () => page.evaluate(async () => ({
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
            await writeFile(sw, (await readFile(sw, "utf8")).replace(/const BUILD = "([^"]*)"/, 'const BUILD = "$1-next"'));
            const index = path.join(folder, "index.html");
            await writeFile(index, (await readFile(index, "utf8")).replace("<head>", '<head>\n<meta name="build" content="next">'));
            // Opened again while the old build is open: the old build serves it.
            await page.reload();
            await waitFor("reading");
            await page.waitFor(() => navigator.serviceWorker.getRegistration().then((r) => r?.waiting != null));
            assert.equal((await build()).next, "first", "while a page of the old build is open");
            // Once no page of it is open, the next one serves the page.
            let now;
            for (let i = 0; i < 20 && (now = await build()).next !== "next"; i++) {
                await page.goto(server.base); // (another origin: no page of either build is open)
                await new Promise((resolve) => setTimeout(resolve, 100));
                await page.goto(own.base);
                await waitFor("reading");
            }
            await page.waitFor(() => caches.keys().then((names) => names.filter((n) => n.startsWith("dialogues-")).length === 1));
            assert.deepEqual(await build(), { caches: [`${first.caches[0]}-next`], next: "next" });
        } finally {
            await programsLoaded().catch(() => {});
            await page.evaluate(async () => {
                for (const registration of await navigator.serviceWorker?.getRegistrations() ?? []) await registration.unregister();
            }).catch(() => {});
            await stopServer(own);
            await rm(folder, { recursive: true, force: true });
            await page.goto(server.base);
            await waitFor("reading");
        }
    });

    describe("a dialogue that travels: a link, a file as input, a saved transcript", () => {
        // Opens `address` as a page opened anew, and waits until its run
        // waits or has ended.
        const openAnew = async (address) => {
            await page.goto("about:blank");
            await page.goto(address);
            return waitFor("reading", "ended");
        };
        // What the page hands to a download, in place of the download:
        // its name and its bytes.
        const catchDownloads = () => page.evaluate(() => {
            window.downloaded = [];
            const blobs = new Map();
            const make = URL.createObjectURL;
            URL.createObjectURL = (blob) => {
                const url = make.call(URL, blob);
                blobs.set(url, blob);
                return url;
            };
            HTMLAnchorElement.prototype.click = function () {
                window.downloaded.push({ name: this.download, blob: blobs.get(this.href) });
            };
        });
        const downloaded = () => page.evaluate(async () => Promise.all(window.downloaded.map(async ({ name, blob }) =>
            ({ name, bytes: [...new Uint8Array(await blob.arrayBuffer())] }))));

        test("a typed findkey dialogue and its link give the same output and transcript", async () => {
            await start("findkey");
            await converse({ program: "findkey", input: "3\n7\n45\n9\n", output: null });
            const typed = { stdout: await stdout(), text: await text() };
            const address = await page.evaluate(() => window.dialogues.link());
            assert.equal(address, `${server.base}#findkey:3/7/45/9/`);
            assert.ok(address.length - server.base.length < 60, "short");
            assert.equal(await openAnew(address), "ended");
            assert.deepEqual({ stdout: await stdout(), text: await text() }, typed);
            assert.equal(await told(), "findkey ended with exit status 0.");
        });

        test("a Ctrl-C and a line typed with no newline travel too", async () => {
            await start("spaceamp");
            await waitFor("reading");
            await page.type("a b");
            await page.ctrl("KeyD");
            await waitFor("reading");
            await page.type("c");
            await page.ctrl("KeyC");
            await waitFor("ended");
            const typed = await text();
            const address = await page.evaluate(() => window.dialogues.link());
            assert.equal(address, `${server.base}#spaceamp:a+b!c~`);
            await openAnew(address);
            assert.equal(await text(), typed);
            assert.equal(await exitStatus(), "stopped");
        });

        const WRITTEN = [
            // name, fragment, state, the console's text
            ["a link written by hand", "#spaceamp:one+two/", "ended",
                "enter the string\none two\noriginal string is one two\nnew string is one&two"],
            ["a link whose program still waits after its last line leaves the field live", "#findkey:2/7/", "reading",
                "enter the size 2\nenter the element in array\n7\nenter the element in array"],
            ["text beyond ASCII", "#spaceamp:%C3%A9+%E2%82%AC/", "ended",
                "enter the string\n\u00e9 \u20ac\noriginal string is \u00e9 \u20ac\nnew string is \u00e9&\u20ac"],
            ["marks of byte order, two at a line's start and one after a letter", "#spaceamp:%EF%BB%BF%EF%BB%BFa%EF%BB%BF+b/",
                "ended", "enter the string\n\uFEFF\uFEFFa\uFEFF b\noriginal string is \uFEFF\uFEFFa\uFEFF b\n"
                + "new string is \uFEFF\uFEFFa\uFEFF&b"],
        ];
        for (const [name, hash, wanted, shown] of WRITTEN) {
            test(name, async () => {
                assert.equal(await openAnew(server.base + hash), wanted);
                assert.equal(await text(), shown);
            });
        }

        // (Compact forms made here as the page makes them: raw DEFLATE, then base64url.)
        const { constants, deflateRawSync } = process.getBuiltinModule("node:zlib");
        const compact = (program, text) => `#${program}=${deflateRawSync(Buffer.from(text)).toString("base64url")}`;
        const BAD = [
            // name, fragment, what the status says of it, the program that opens
            ["cut short", "#findkey:3/7/4", 'it is cut short: its last line, "4", has no key', "findkey"],
            ["a % cut short", "#spaceamp:a%4", 'it has "%4" where a % must be followed by two hexadecimal digits', "findkey"],
            ["tampered with", "#findkey=Zm9v", "its compressed input is cut short or changed", "findkey"],
            ["an unknown program", "#sh:rm+-rf/", 'it names "sh", not a program of this page', "findkey"],
            ["over the bound", `#spaceamp:${"a".repeat(1 << 16)}/`, `its input is over the ${INPUT} bytes that a link can give`,
                "findkey"],
            // (The browser writes < > and the spaces as %XX; the = it leaves.)
            ["markup", "#spaceamp:<img src=x onerror=alert(1)>/", 'it has "=", which must be written as %3D', "findkey"],
            ["a right-to-left override that a compact link holds", compact("spaceamp", "abc\u202Edef/"),
                "it has U+202E, which must be written as %E2%80%AE", "findkey"],
        ];
        for (const [name, hash, said, opens] of BAD) {
            test(`a link that cannot be read: ${name}; nothing of it runs`, async () => {
                await openAnew(server.base + hash);
                assert.equal(await told(), `This link could not be read: ${said}. Nothing of it was typed.`);
                assert.equal(await text(), opens === "findkey" ? "enter the size" : "enter the string");
                assert.equal(await page.evaluate(() => document.querySelectorAll("img").length), 0);
            });
        }

        test("a fragment changed by hand, or a link followed from the page, starts its dialogue", async () => {
            await page.goto(server.base);
            await waitFor("reading");
            await page.evaluate(() => (location.hash = "#spaceamp:x+y/"));
            await page.waitFor(() => window.dialogues.text().endsWith("new string is x&y"));
            await page.evaluate(() => {
                const a = document.body.appendChild(document.createElement("a"));
                a.href = "#findkey:1/45/";
                a.click();
                a.remove();
            });
            await page.waitFor(() => window.dialogues.text() === "enter the size 1\nenter the element in array\n45\n"
                + "element 45 found at 1 position");
        });

        test("a compact fragment, then at once a readable one: the readable one runs, and is the link shared", async () => {
            await page.goto(server.base);
            await waitFor("reading");
            // The readable one as soon as the page has begun to read the
            // compact one (a listener after the page's).
            await page.evaluate((first, second) => new Promise((resolve) => {
                window.addEventListener("hashchange", () => resolve(location.hash = second), { once: true });
                location.hash = first;
            }), compact("findkey", "3/7/45/9/"), "#findkey:1/45/");
            assert.equal(await waitFor("ended"), "ended");
            assert.equal(await text(), "enter the size 1\nenter the element in array\n45\nelement 45 found at 1 position");
            assert.equal(await page.evaluate(() => window.dialogues.link()), `${server.base}#findkey:1/45/`);
            assert.equal(await page.evaluate(() => location.hash), "#findkey:1/45/");
        });

        test("marks of byte order typed at a line's start come back from its link", async () => {
            await start("spaceamp");
            await waitFor("reading");
            await page.insertText("\uFEFF\uFEFF");
            await page.type("a b");
            await page.press("Enter");
            await waitFor("ended");
            const typed = await text();
            assert.equal(typed, "enter the string\n\uFEFF\uFEFFa b\noriginal string is \uFEFF\uFEFFa b\nnew string is \uFEFF\uFEFFa&b");
            const address = await page.evaluate(() => window.dialogues.link());
            assert.equal(address, `${server.base}#spaceamp:%EF%BB%BF%EF%BB%BFa+b/`);
            assert.equal(await openAnew(address), "ended");
            assert.equal(await text(), typed);
        });

        test("a compact link that would inflate to 300 MiB is refused, the browser growing by less than 64 MiB", async () => {
            // DEFLATE of 1 MiB of a's, ended with no final block, 300 times
            // over, then an empty final block: about 0.4 MB of link.
            const piece = deflateRawSync(Buffer.alloc(1 << 20, "a"), { finishFlush: constants.Z_SYNC_FLUSH });
            const bomb = `#spaceamp=${Buffer.concat([...Array(300).fill(piece), Buffer.from([3, 0])]).toString("base64url")}`;
            await waitFor("reading", "ended");
            await programsLoaded();
            // The most that the browser's processes hold while the page reads it.
            const before = await browser.memory();
            let most = before;
            let refused = false;
            const sampling = (async () => {
                while (!refused) most = Math.max(most, await browser.memory());
            })();
            await page.evaluate((hash) => {
                location.hash = hash;
            }, bomb);
            await page.waitFor(() => document.getElementById("status").textContent.startsWith("This link"));
            refused = true;
            await sampling;
            most = Math.max(most, await browser.memory());
            assert.ok(most - before < 64 << 20, `${(most - before) >> 20} MiB more`);
            assert.equal(await told(),
                "This link could not be read: its compressed input unpacks to more than a link can give. Nothing of it was typed.");
        });

        test("an input too long to share is said to be, and no part of it is shared", async () => {
            await start("findkey");
            await waitFor("reading");
            await page.type("3");
            await page.press("Enter");
            for (let i = 0; i < 3; i++) {
                await waitFor("reading");
                await page.insertText(`${" ".repeat(29999)}1`);
                await page.press("Enter");
            }
            await waitFor("ended");
            assert.equal(await page.evaluate(() => window.dialogues.link()), null);
            assert.equal(await told(), "This run's input is too long to share as a link.");
        });

        test("a file's bytes as input, as program < file gives them: findkey of 2,000,000 values", async () => {
            const count = 2_000_000;
            const value = (i) => ((i * 7919) % 4001) - 2000;
            let at = -1;
            for (let i = 0; i < count && at === -1; i++) if (value(i) === 45) at = i + 1;
            const prompt = "enter the element in array\n";
            const want = Buffer.from(`enter the size ${prompt.repeat(count)}element 45 found at ${at} position`, "latin1");
            await start("findkey");
            await waitFor("reading");
            await page.evaluate((n) => {
                const lines = [`${n}`];
                for (let i = 0; i < n; i++) lines.push(String(((i * 7919) % 4001) - 2000));
                window.numbers = new File([lines.join("\n"), "\n"], "numbers.txt");
            }, count);
            // The resident memory of the browser's processes, from once the
            // file is made (it is in memory, as one picked from a disk is
            // not) to the most that it takes while the file is given.
            const before = await browser.memory();
            const heap = await page.evaluate(() => performance.memory?.usedJSHeapSize ?? null);
            await page.evaluate(() => {
                const data = new DataTransfer();
                data.items.add(window.numbers);
                delete window.numbers;
                const field = document.getElementById("file");
                field.files = data.files;
                field.dispatchEvent(new Event("change"));
            });
            let most = before;
            while (await state() !== "ended") {
                most = Math.max(most, await browser.memory());
                await new Promise((resolve) => setTimeout(resolve, 100));
            }
            const { total, crc32: digest } = await page.evaluate(() => window.dialogues.output());
            assert.deepEqual([total, digest], [want.length, crc32(want)]);
            assert.equal(await told(), "findkey ended with exit status 0.");
            assert.ok((await text()).endsWith(`${prompt}element 45 found at ${at} position`));
            const shown = await page.evaluate(() => document.getElementById("transcript").textContent);
            assert.ok(shown.split("\n").length <= LINES + 1 && shown.length <= CHARACTERS, "the transcript's bounds");
            const after = await page.evaluate(() => performance.memory?.usedJSHeapSize ?? null);
            if (heap !== null) assert.ok(after - heap < 64 << 20, `the JavaScript heap: ${(after - heap) >> 20} MiB more`);
            if (before !== 0) assert.ok(most - before < 64 << 20, `the browser's processes: ${(most - before) >> 20} MiB more`);
        });

        test("a file dropped on the console: spaceamp of a 10 MB line", async () => {
            const size = 10_000_000;
            const line = Buffer.alloc(size, "ab c");
            const want = Buffer.concat([Buffer.from("enter the string\noriginal string is "), line,
                Buffer.from("\nnew string is "), Buffer.from(line.toString("latin1").replaceAll(" ", "&")), Buffer.from("\n")]);
            await start("spaceamp");
            await waitFor("reading");
            await page.evaluate((n) => {
                const file = new File(["ab c".repeat(n / 4), "\n"], "line.txt");
                const data = new DataTransfer();
                data.items.add(file);
                const box = document.getElementById("console");
                box.dispatchEvent(new DragEvent("dragover", { dataTransfer: data, bubbles: true, cancelable: true }));
                box.dispatchEvent(new DragEvent("drop", { dataTransfer: data, bubbles: true, cancelable: true }));
            }, size);
            await waitFor("ended");
            const { total, crc32: digest } = await page.evaluate(() => window.dialogues.output());
            assert.deepEqual([total, digest], [want.length, crc32(want)]);
            assert.match(await told(), /spaceamp ended with exit status 0/);
            assert.equal(await page.evaluate(() => window.dialogues.link()), null, "a file is not shared");
            assert.equal(await told(), "A file given as input cannot be shared as a link.");
        });

        test("Save downloads the console's text; Save output standard output's bytes, when all of it is kept", async () => {
            await page.goto(server.base); // (a transcript that holds all that it was given)
            await waitFor("reading");
            await start("spaceamp");
            await waitFor("reading");
            await page.type("a b \u00e9");
            await page.press("Enter");
            await waitFor("ended");
            await catchDownloads();
            // (Said once the file is made.)
            const said = (words) => page.waitFor((w) => document.getElementById("status").textContent === w, words);
            await page.click("#save");
            await said("Transcript saved.");
            await page.click("#save-output");
            await said("Output saved.");
            const [transcript, output] = await downloaded();
            const all = await page.evaluate(() => window.dialogues.text(true));
            assert.match(transcript.name, /^spaceamp-\d{4}-\d\d-\d\dT\d\d-\d\d-\d\d\.txt$/);
            assert.equal(Buffer.from(transcript.bytes).toString("utf8"), `${all}\n`);
            assert.match(output.name, /^spaceamp-.*\.out$/);
            assert.deepEqual(Buffer.from(output.bytes), await stdout());

            // A run of more lines than the transcript keeps: the file and
            // the status line say how many of the first are no longer held.
            const lines = () => page.evaluate(() => document.getElementById("transcript").textContent.split("\n").length - 1);
            // findkey given `n` values, the last 45, as a file: gives the
            // lines that the transcript held before, and those that the page
            // adds of its own (the end of the run that the file stopped...).
            const ones = async (n) => {
                await start("findkey");
                await waitFor("reading");
                const held = await lines();
                await page.evaluate((count) => {
                    const data = new DataTransfer();
                    data.items.add(new File([`${count}\n${"1\n".repeat(count - 1)}45\n`], "ones.txt"));
                    const field = document.getElementById("file");
                    field.files = data.files;
                    field.dispatchEvent(new Event("change"));
                }, n);
                await waitFor("ended");
                return held;
            };
            const before = await ones(10);
            const pages = await lines() - before - 10;
            const count = 6000;
            const gone = (await ones(count) + pages + count - LINES).toLocaleString("en-US");
            await catchDownloads();
            await page.click("#save");
            await said(`Transcript saved; its first ${gone} lines are no longer held.`);
            const [long] = await downloaded();
            const kept = await page.evaluate(() => window.dialogues.text(true));
            assert.ok(kept.endsWith(`enter the element in array\nelement 45 found at ${count} position`), kept.slice(-80));
            assert.equal(Buffer.from(long.bytes).toString("utf8"), `[${gone} earlier lines are no longer held]\n${kept}\n`);
            await flood();
            await page.ctrl("KeyC");
            await waitFor("ended");
            await catchDownloads();
            await page.click("#save-output");
            await page.waitFor(() => /the page keeps only the last .*cannot be saved/.test(document.getElementById("status").textContent));
            assert.deepEqual(await downloaded(), [], "no part saved as if whole");
        });

        test("a line of 30 MB written at once: its end in the transcript, all of it in the output's count and CRC", async () => {
            // (Six bytes, so that the slices of a megabyte cut the two-byte
            // character at each of their edges in turn. Characters that the
            // console's font lacks take the browser seconds to lay out in a
            // line this long: the cuts of the others are tested without a page.)
            const unit = "ab c\u00e9";
            const repeat = 5_000_000;
            const line = Buffer.from(unit.repeat(repeat));
            const want = Buffer.concat([Buffer.from("enter the string\noriginal string is "), line,
                Buffer.from("\nnew string is "), Buffer.from(unit.replaceAll(" ", "&").repeat(repeat)), Buffer.from("\n")]);
            await start("spaceamp");
            await waitFor("reading");
            await page.evaluate((text, n) => {
                const data = new DataTransfer();
                data.items.add(new File([text.repeat(n), "\n"], "line.txt"));
                const field = document.getElementById("file");
                field.files = data.files;
                field.dispatchEvent(new Event("change"));
            }, unit, repeat);
            await waitFor("ended");
            const { total, crc32: digest } = await page.evaluate(() => window.dialogues.output());
            assert.deepEqual([total, digest], [want.length, crc32(want)]);
            assert.equal(await told(), "spaceamp ended with exit status 0.");
            // The transcript holds the last CHARACTERS characters of the output.
            const shown = await page.evaluate(() => document.getElementById("transcript").textContent);
            assert.equal(shown.length, CHARACTERS);
            assert.ok(shown === want.toString("utf8").slice(-CHARACTERS), "the line's end, as written");
        });

        test("the page runs no script but its own: an inline one is refused", async () => {
            const errors = page.errors?.length ?? 0;
            const ran = await page.evaluate(() => new Promise((resolve) => {
                document.addEventListener("securitypolicyviolation", () => resolve(window.ran ?? "refused"), { once: true });
                const script = document.createElement("script");
                script.textContent = "window.ran = 'ran'";
                document.head.append(script);
                setTimeout(() => resolve(window.ran ?? "nothing told"), 2000);
            }));
            assert.equal(ran, "refused");
            // (The browser's console tells of the refusal: that is no error of the page's.)
            await page.waitFor(() => new Promise((resolve) => setTimeout(() => resolve(true), 100)));
            (page.errors ?? []).splice(errors).forEach((error) => assert.match(error, /Content.Security.Policy|CSP/i));
        });
    });

    test("nothing is asked of any address outside the page's folder", { skip: cannot.requests }, () => {
        // (A data: address is no request: its bytes are in the address.)
        const outside = page.requests.filter((url) => !url.startsWith("http://127.0.0.1:") && !url.startsWith("data:"));
        assert.deepEqual(outside, []);
    });

    test("no error in the browser's console", { skip: cannot.console }, () => {
        assert.deepEqual(page.errors, []);
    });
});
