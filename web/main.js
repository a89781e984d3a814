// The page: pick a program and it runs in the terminal, with the terminal's
// usual line editing; when it ends, its exit status shows and it can run
// again.
//
// Relies on: programs.js for the programs (imported first, so that they
// load while the rest does), xterm.js for the screen, line-discipline.js
// for the keys, wasi.js to run a program.
import { first, program, PROGRAMS } from "./programs.js";
import { Terminal } from "./vendor/xterm.mjs";
import { LineDiscipline } from "./line-discipline.js";
import { run } from "./wasi.js";

// Output waits for the screen once this much of it is not drawn yet, and
// goes on when all but LOW is: so a program that writes without end keeps
// the page responsive, and Ctrl-C reaches it.
const HIGH = 1 << 18;
const LOW = 1 << 14;
const RED = "\x1b[31m";
const PLAIN = "\x1b[0m";

const term = new Terminal({
    convertEol: true, // a newline starts the next line at its first column, as a terminal's output does
    screenReaderMode: true,
    cursorBlink: true,
    rows: 20,
    cols: 80,
    scrollback: 5000,
    fontFamily: "ui-monospace, 'DejaVu Sans Mono', Menlo, Consolas, monospace",
    theme: { background: "#1d1f21", foreground: "#e0e0e0", red: "#ff7b72" },
});
const body = document.body;
const status = document.getElementById("status");
const about = document.getElementById("about");
const again = document.getElementById("again");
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
    session?.controller.abort();
    const s = { name, controller: new AbortController(), discipline: new LineDiscipline(), stdout: [], waiting: null };
    session = s;
    for (const button of buttons) button.setAttribute("aria-pressed", String(button.dataset.program === name));
    about.textContent = `${name} ${PROGRAMS[name]}.`;
    history.replaceState(null, "", `#${name}`);
    again.hidden = true;
    // What the last program wrote is drawn first, so that none of it lands
    // on the cleared screen.
    await new Promise((resolve) => whenDrawn(resolve));
    if (session !== s) return;
    term.reset();
    term.focus();
    setState("running", `${name} is running.`);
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
            if (fd === 1) s.stdout.push(bytes);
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
    const told = exit === null ? `${name} was stopped by Ctrl-C.`
        : exit === "failed" ? `${name} could not run.` : `${name} ended with exit status ${exit}.`;
    whenDrawn(() => {
        if (session !== s) return;
        body.dataset.exit = exit === null ? "stopped" : String(exit);
        setState("ended", told);
        again.textContent = `Run ${name} again`;
        again.hidden = false;
        if (document.activeElement === term.textarea) again.focus();
    });
}

term.open(document.getElementById("terminal"));
term.onData((data) => {
    const s = session;
    if (s === null || s.ended) return;
    const { echo, interrupt } = s.discipline.type(data);
    term.write(echo);
    if (interrupt) {
        s.controller.abort();
    } else if (s.waiting && s.discipline.ready) {
        const resume = s.waiting;
        s.waiting = null;
        performance.mark("input");
        setState("running", `${s.name} is running.`);
        resume();
    }
});
// Escape leaves the terminal, which otherwise keeps Tab for itself.
term.attachCustomKeyEventHandler((event) => {
    if (event.key !== "Escape") return true;
    const current = buttons.find((button) => button.dataset.program === session?.name) ?? buttons[0];
    if (event.type === "keydown") (again.hidden ? current : again).focus();
    return false;
});
for (const button of buttons) button.addEventListener("click", () => start(button.dataset.program));
again.addEventListener("click", () => start(session.name));

// For tests and for copying: the terminal's text, its wrapped rows joined
// and each line's trailing blanks dropped, and the bytes of standard output.
window.dialogues = {
    text() {
        const buffer = term.buffer.active;
        const lines = [];
        for (let i = 0; i < buffer.length; i++) {
            const row = buffer.getLine(i);
            const text = row.translateToString();
            if (row.isWrapped && lines.length !== 0) lines[lines.length - 1] += text;
            else lines.push(text);
        }
        return lines.map((line) => line.trimEnd()).join("\n").trimEnd();
    },
    stdout: () => session === null ? [] : session.stdout.flatMap((bytes) => [...bytes]),
};

start(first);
