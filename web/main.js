// The page: pick a program and it runs in the console; when it ends, the
// status line says how, and it can run again, below what it showed before,
// as at a console. The status line tells only what a person must know,
// once each: a program started, ended, was stopped or could not run; how
// it ended is told once its last words are on screen, and a screen reader
// hears it after them. Buttons under the
// console do what Ctrl-D and Ctrl-C do, for keyboards that have no Ctrl.
// The address names the program (page#spaceamp), and the page is kept for
// offline use where the browser allows.
//
// Relies on: index.html for the elements, and for a program picked
// before this has loaded (it is put into the address); programs.js for
// the programs, run.js to run one, console.js for the screen and the
// keys; sw.js, when the browser takes it, to keep the page.
import { Console } from "./console.js";
import { named, program } from "./programs.js";
import { Run } from "./run.js";

const body = document.body;
const status = document.getElementById("status");
const about = document.getElementById("about");
const again = document.getElementById("again");
const endInput = document.getElementById("eof");
const stop = document.getElementById("stop");
const buttons = [...document.querySelectorAll("[data-program]")];
const screen = new Console(document.getElementById("console"));

let session = null; // the run now, or the last one

// The status line, and a screen reader told of it in turn with the
// program's words: its end after its last ones.
function tell(text) {
    status.textContent = text;
    screen.announce(text);
}

async function start(name) {
    const last = session;
    last?.stop();
    const run = new Run(name, {
        // (A run that another has replaced writes nothing more.)
        write: (fd, bytes) => (session === run ? screen.write(fd, bytes) : undefined),
        waits: () => screen.whenDrawn(() => {
            if (session !== run || !run.waiting) return;
            performance.mark("prompt"); // User Timing, for whoever measures the page
            body.dataset.state = "reading";
        }),
    });
    run.told = `${name} was stopped`; // how it ended, once it has
    session = run;
    for (const button of buttons) button.setAttribute("aria-pressed", String(button.dataset.program === name));
    about.textContent = `${name} ${buttons.find((button) => button.dataset.program === name).dataset.about}.`;
    history.replaceState(null, "", `#${name}`);
    again.hidden = true;
    endInput.hidden = stop.hidden = endInput.disabled = stop.disabled = false;
    delete body.dataset.exit;
    body.dataset.state = "running";
    screen.attach(run, last?.told);
    tell(`${name} is running.`);
    let exit;
    try {
        exit = await run.start(program(name));
    } catch (error) {
        screen.write(2, new TextEncoder().encode(`${name}: ${error.message}\n`));
        exit = "failed";
    }
    if (session !== run) return; // another run took its place
    performance.mark("end");
    run.told = exit === null ? `${name} was stopped by Ctrl-C`
        : exit === "failed" ? `${name} could not run` : `${name} ended with exit status ${exit}`;
    screen.detach();
    // Told once its last words are on screen, and so after them.
    screen.whenDrawn(() => {
        if (session !== run) return;
        body.dataset.exit = exit === null ? "stopped" : String(exit);
        body.dataset.state = "ended";
        tell(`${run.told}.`);
        // The buttons that stood for Ctrl-D and Ctrl-C stay where they were,
        // so that a second tap on them does nothing; the focus stays where
        // it was, unless it was on one of them.
        const focused = document.activeElement;
        endInput.disabled = stop.disabled = true;
        again.hidden = false;
        if (focused === endInput || focused === stop) again.focus();
    });
}

screen.onResume = () => {
    performance.mark("input");
    body.dataset.state = "running";
};
screen.onLeave = () => again.focus();
for (const button of buttons) button.addEventListener("click", () => start(button.dataset.program));
again.addEventListener("click", () => start(session.name));
// A press on these leaves the focus where it was, so that a phone's
// keyboard stays up while they are tapped.
for (const [button, act] of [[endInput, () => screen.endInput()], [stop, () => screen.interrupt()]]) {
    button.addEventListener("mousedown", (event) => event.preventDefault());
    button.addEventListener("click", act);
}

// While an on-screen keyboard covers part of the window, the console is
// made to fit the part that shows (in the page's pixels: a pinch zoom
// covers nothing).
window.visualViewport?.addEventListener("resize", () => {
    const viewport = window.visualViewport;
    const shown = viewport.height * viewport.scale;
    document.documentElement.style.setProperty("--visible", shown < window.innerHeight - 1 ? `${shown}px` : null);
});

// For tests and for copying: the console's text since the program that
// runs, or ran last, started (or all of it), each line's trailing blanks
// dropped; the last bytes of standard output (all of them, up to a
// megabyte), and the count and CRC-32 of all; and the bytes that the page
// keeps of them and of the input not yet read.
window.dialogues = {
    text: (all = false) => screen.text(all),
    stdout: () => session === null ? [] : [...session.stdout.tail()],
    output: () => ({ total: session?.stdout.total ?? 0, crc32: session?.stdout.crc32 ?? 0 }),
    kept: () => ({ output: session?.stdout.kept ?? 0, input: session?.discipline.kept ?? 0 }),
};

// The program that the address names now (it may have been picked while
// this loaded) starts in a task of its own, after the one that evaluates
// the page's code: the two in one held a phone's page for 60 ms and more.
// One picked in between has started already.
setTimeout(() => {
    if (session === null) start(named());
});

// Once the page has loaded, its files are kept for offline use, where the
// browser allows (a secure page: https, or this machine).
const keep = () => navigator.serviceWorker?.register("sw.js").catch(() => {}); // the page works without
if (document.readyState === "complete") keep();
else window.addEventListener("load", keep);
