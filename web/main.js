// The page: pick a program and it runs in the terminal, with the terminal's
// usual line editing; when it ends, its exit status shows and it can run
// again, below what it showed before, as at a console. Keys typed after
// the end stay in the terminal, where they do nothing: they never reach
// the page's buttons. The terminal fits its box, whatever the screen;
// buttons under it do what Ctrl-D and Ctrl-C do, for keyboards that have
// no Ctrl.
//
// Relies on: index.html, which loads this once it has drawn its own text,
// with the terminal's styles; programs.js for the programs (imported
// first, so that they load while the rest does), xterm.js and its fit
// add-on for the screen,
// line-discipline.js for the keys, output-record.js for what is kept of
// the output, text-input.js for text that comes
// without keys, wasi.js to run a program, sw.js (when the browser takes
// it) to keep the page for offline use.
import { named, program } from "./programs.js";
import { Terminal } from "./vendor/xterm.mjs";
import { FitAddon } from "./vendor/addon-fit.mjs";
import { LineDiscipline } from "./line-discipline.js";
import { OutputRecord } from "./output-record.js";
import { onInsertedText } from "./text-input.js";
import { run } from "./wasi.js";

// Output waits for the screen once this much of it is not drawn yet, and
// goes on when all but LOW is: so a program that writes without end keeps
// the page responsive, and Ctrl-C reaches it.
const HIGH = 1 << 18;
const LOW = 1 << 14;
const RED = "\x1b[31m";
const PLAIN = "\x1b[0m";
// Backspace at the start of a row goes back to the end of the row before
// when the line wrapped there, so that a long line can be edited.
const REVERSE_WRAP = "\x1b[?45h";
// The most of a line being typed that is shown again after a notice.
const REPRINT = 1024;

// The terminal is made, opened and fitted in tasks of their own, after
// its code has been read, so that no one task keeps a slow phone from
// answering a tap for long.
const nextTask = () => new Promise((resolve) => setTimeout(resolve));
await nextTask();

const term = new Terminal({
    convertEol: true, // a newline starts the next line at its first column, as a terminal's output does
    screenReaderMode: true,
    cursorBlink: true,
    scrollback: 5000,
    fontFamily: "ui-monospace, 'DejaVu Sans Mono', Menlo, Consolas, monospace",
    theme: { background: "#1d1f21", foreground: "#e0e0e0", red: "#ff7b72" },
});
const body = document.body;
const status = document.getElementById("status");
const about = document.getElementById("about");
const again = document.getElementById("again");
const box = document.getElementById("terminal");
const endInput = document.getElementById("eof");
const stop = document.getElementById("stop");
const buttons = [...document.querySelectorAll("[data-program]")];

let session = null; // the program that runs, or ran last
let undrawn = 0; // bytes handed to the screen and not yet drawn
let drained = null; // resolves the write that waits for the screen

// Calls `then` once the screen has drawn all that it was given.
const whenDrawn = (then) => term.write("", then);

function show(bytes, error) {
    undrawn += bytes.length;
    if (error) term.write(RED);
    term.write(bytes, () => {
        undrawn -= bytes.length;
        if (undrawn <= LOW && drained) {
            drained();
            drained = null;
        }
    });
    if (error) term.write(PLAIN);
    return undrawn > HIGH ? new Promise((resolve) => (drained = resolve)) : undefined;
}

function setState(state, text) {
    body.dataset.state = state;
    if (text !== undefined) status.textContent = text;
}

async function start(name) {
    const last = session;
    last?.controller.abort();
    const s = {
        name, controller: new AbortController(), discipline: new LineDiscipline(), stdout: new OutputRecord(),
        waiting: null, // resumes the read that waits for a line
        top: null, // a marker on the run's first line
        told: `${name} was stopped`, // how it ended, once it has
    };
    session = s;
    for (const button of buttons) button.setAttribute("aria-pressed", String(button.dataset.program === name));
    about.textContent = `${name} ${buttons.find((button) => button.dataset.program === name).dataset.about}.`;
    history.replaceState(null, "", `#${name}`);
    again.hidden = true;
    endInput.hidden = stop.hidden = endInput.disabled = stop.disabled = false;
    setState("running", `${name} is running.`); // at once: the last run's "ended" is no longer so
    // What the last program wrote is drawn first, then a line that says how
    // it ended; this run's text starts on the line after.
    await new Promise((resolve) => whenDrawn(resolve));
    if (session !== s) return;
    if (last?.top) {
        const column = term.buffer.active.cursorX;
        await new Promise((resolve) => term.write(`${PLAIN}${column === 0 ? "" : "\r\n"}[${last.told}]\r\n`, resolve));
        if (session !== s) return;
    }
    s.top = term.registerMarker(0);
    term.focus();
    const io = {
        read(most) {
            const now = s.discipline.read(most);
            if (now !== null) return now;
            return new Promise((resolve) => {
                s.waiting = () => resolve(s.discipline.read(most));
                whenDrawn(() => {
                    if (session !== s || !s.waiting) return;
                    performance.mark("prompt"); // User Timing, for whoever measures the page
                    setState("reading", `${name} is waiting for input.`);
                });
            });
        },
        write(fd, bytes) {
            if (fd === 1) s.stdout.add(bytes);
            return show(bytes, fd === 2);
        },
    };
    let exit;
    try {
        exit = await run(await program(name), io, s.controller.signal);
    } catch (error) {
        show(new TextEncoder().encode(`${name}: ${error.message}\n`), true);
        exit = "failed";
    }
    if (session !== s) return; // another run took its place
    s.ended = true;
    performance.mark("end");
    s.told = exit === null ? `${name} was stopped by Ctrl-C`
        : exit === "failed" ? `${name} could not run` : `${name} ended with exit status ${exit}`;
    whenDrawn(() => {
        if (session !== s) return;
        body.dataset.exit = exit === null ? "stopped" : String(exit);
        setState("ended", `${s.told}.`);
        // The buttons that stood for Ctrl-D and Ctrl-C stay where they were,
        // so that a second tap on them does nothing; the focus stays where
        // it was, unless it was on one of them.
        const focused = document.activeElement;
        endInput.disabled = stop.disabled = true;
        again.hidden = false;
        if (focused === endInput || focused === stop) again.focus();
    });
}

// What the keyboard, a paste, an input method or a button typed.
function type(data) {
    const s = session;
    if (s === null || s.ended) return;
    const { echo, interrupt, refused } = s.discipline.type(data);
    term.write(echo);
    if (refused !== 0) {
        // Said on a line of its own, then the line being typed shown again,
        // or the end of it.
        const line = s.discipline.typed;
        const shown = line.length <= REPRINT ? line : `…${line.slice(-REPRINT)}`;
        term.write(`${RED}\r\n[input full: ${refused} characters refused]${PLAIN}\r\n${shown}`);
    }
    if (interrupt) {
        s.controller.abort();
    } else if (s.waiting && s.discipline.ready) {
        const resume = s.waiting;
        s.waiting = null;
        performance.mark("input");
        setState("running", `${s.name} is running.`);
        resume();
    }
}

// The terminal takes as many columns and rows as its box holds, and fits
// again when the box changes size: the window resized, a phone turned.
// While an on-screen keyboard covers part of the window, the box is made
// to fit the part that shows (in the page's pixels: a pinch zoom covers
// nothing).
const fit = new FitAddon();
term.loadAddon(fit);
function followKeyboard() {
    const viewport = window.visualViewport;
    const shown = viewport.height * viewport.scale;
    document.documentElement.style.setProperty("--visible", shown < window.innerHeight - 1 ? `${shown}px` : null);
}

// The terminal's styles, asked for with this code (index.html), apply
// before it opens: it measures its characters with them.
const styles = document.getElementById("terminal-styles");
if (styles && !styles.sheet) {
    await new Promise((resolve) => {
        styles.addEventListener("load", resolve, { once: true });
        styles.addEventListener("error", resolve, { once: true });
    });
}
await nextTask();
term.open(box);
term.write(REVERSE_WRAP);
await nextTask();
new ResizeObserver(() => fit.fit()).observe(box); // (also once, now)
window.visualViewport?.addEventListener("resize", followKeyboard);
term.onData(type);
onInsertedText(term.textarea, type);
// Escape leaves the terminal, which otherwise keeps Tab for itself.
term.attachCustomKeyEventHandler((event) => {
    if (event.key !== "Escape") return true;
    const current = buttons.find((button) => button.dataset.program === session?.name) ?? buttons[0];
    if (event.type === "keydown") (again.hidden ? current : again).focus();
    return false;
});
for (const button of buttons) button.addEventListener("click", () => start(button.dataset.program));
again.addEventListener("click", () => start(session.name));
// A press on these leaves the focus where it was, so that a phone's
// keyboard stays up while they are tapped.
for (const [button, key] of [[endInput, "\x04"], [stop, "\x03"]]) {
    button.addEventListener("mousedown", (event) => event.preventDefault());
    button.addEventListener("click", () => type(key));
}

// For tests and for copying: the terminal's text since the program that
// runs, or ran last, started (or all of it), its wrapped rows joined and
// each line's trailing blanks dropped; the last bytes of standard output
// (all of them, up to a megabyte), and the count and CRC-32 of all; and
// the bytes that the page keeps of them and of the input not yet read.
window.dialogues = {
    text(all = false) {
        const buffer = term.buffer.active;
        const lines = [];
        const top = all || !session?.top ? 0 : Math.max(session.top.line, 0); // gone past the scrollback: -1
        for (let i = top; i < buffer.length; i++) {
            const row = buffer.getLine(i);
            const text = row.translateToString();
            if (row.isWrapped && lines.length !== 0) lines[lines.length - 1] += text;
            else lines.push(text);
        }
        return lines.map((line) => line.trimEnd()).join("\n").trimEnd();
    },
    stdout: () => session === null ? [] : [...session.stdout.tail()],
    output: () => ({ total: session?.stdout.total ?? 0, crc32: session?.stdout.crc32 ?? 0 }),
    kept: () => ({ output: session?.stdout.kept ?? 0, input: session?.discipline.kept ?? 0 }),
};

start(named()); // the one that the address names now: it may have been picked while this loaded

// Once the page has loaded, its files are kept for offline use, where the
// browser allows (a secure page: https, or this machine). This code most
// often runs after the load, as index.html asks for it once it has drawn
// its own text.
const keep = () => navigator.serviceWorker?.register("sw.js").catch(() => {}); // the page works without
if (document.readyState === "complete") keep();
else window.addEventListener("load", keep);
