// The page: pick a program and it runs in the console; when it ends, the
// status line says how, and it can run again, below what it showed before,
// as at a console. The status line tells only what a person must know,
// once each: a program started, ended, was stopped or could not run; how
// it ended is told once its last words are on screen, and a screen reader
// hears it after them. Buttons under the console do what Ctrl-D and
// Ctrl-C do, for keyboards that have no Ctrl; the dialogue's buttons copy
// a link that types the run's input again, give a file as its input, and
// save what it showed. The address names the program, and may hold the
// input to type (link.js); the page is kept for offline use where the
// browser allows.
//
// Relies on: index.html for the elements; picker.js, programs.js, run.js,
// console.js, link.js, file-input.js and exchange.js; sw.js, when the
// browser takes it, to keep the page.
import { Console } from "./console.js";
import { copy, download, size } from "./exchange.js";
import { FileInput } from "./file-input.js";
import { link, read } from "./link.js";
import { buttons, describe, names } from "./picker.js";
import { program } from "./programs.js";
import { Run } from "./run.js";

const body = document.body;
const element = (id) => document.getElementById(id);
const [status, again, endInput, stop, fileField] = ["status", "again", "eof", "stop", "file"].map(element);
const screen = new Console(element("console"));

let session = null; // the run now, or the last one

// The status line, and a screen reader told of it in turn with the
// program's words: its end after its last ones.
function tell(text) {
    status.textContent = text;
    screen.announcer.announce(text);
}

// Starts `name`. The `steps` of a dialogue given again are typed as its
// reads wait for them; a `file` given is its input.
async function start(name, { steps = [], file = null, address = `#${name}` } = {}) {
    const last = session;
    last?.stop();
    const replay = [...steps];
    const input = file && new FileInput(file);
    const run = new Run(name, {
        // (A run that another has replaced writes nothing more.)
        write: (fd, bytes) => (session === run ? screen.transcript.write(fd, bytes) : undefined),
        waits: () => {
            if (session === run && replay.length !== 0) return screen.play(replay.shift());
            screen.transcript.whenDrawn(() => {
                if (session !== run || !run.waiting) return;
                performance.mark("prompt"); // User Timing, for whoever measures the page
                body.dataset.state = "reading";
            });
        },
        resumes: () => {
            performance.mark("input");
            body.dataset.state = "running";
        },
    }, input);
    session = run;
    for (const button of buttons) button.setAttribute("aria-pressed", String(button.dataset.program === name));
    describe(name);
    history.replaceState(null, "", address);
    again.hidden = true;
    endInput.hidden = stop.hidden = endInput.disabled = stop.disabled = false;
    delete body.dataset.exit;
    body.dataset.state = "running";
    screen.attach(run, last?.told);
    tell(input ? `${name} is reading ${file.name}.` : `${name} is running.`);
    const progress = input && setInterval(() => {
        if (session === run) status.textContent = `${name} is reading ${file.name}: ${size(input.given)} of ${size(input.size)} given.`;
    }, 250);
    const outcome = await run.start(program(name));
    clearInterval(progress);
    if (session !== run) return; // another run took its place
    performance.mark("end");
    screen.detach();
    // Told once its last words are on screen, and so after them.
    screen.transcript.whenDrawn(() => {
        if (session !== run) return;
        body.dataset.exit = outcome.stopped ? "stopped" : String(outcome.status ?? "failed");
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

// Starts what the address asks for: a program, and the input to type
// again. One that cannot be read starts the program as the page opens,
// and says what was wrong.
async function open() {
    let asked;
    try {
        asked = await read(location.hash, names);
    } catch (error) {
        start(names.includes(session?.name) ? session.name : names[0]);
        tell(`This link could not be read: ${error.message}. Nothing of it was typed.`);
        return;
    }
    const name = asked.program ?? names[0];
    start(name, { steps: asked.steps, address: asked.steps.length === 0 ? `#${name}` : location.hash });
}

// The address of the run's dialogue; null, with what it holds said, when
// its input cannot be shared.
async function shared(run = session) {
    if (run === null) return null;
    if (!run.given.whole) {
        tell(run.file ? "A file given as input cannot be shared as a link."
            : "This run's input is too long to share as a link.");
        return null;
    }
    return new URL(await link(run.name, run.given.steps), location.href).href;
}

screen.onLeave = () => again.focus();
for (const button of buttons) button.addEventListener("click", () => start(button.dataset.program));
again.addEventListener("click", () => start(session.name));
// A press on these leaves the focus where it was, so that a phone's
// keyboard stays up while they are tapped.
for (const [button, act] of [[endInput, () => screen.endInput()], [stop, () => screen.interrupt()]]) {
    button.addEventListener("mousedown", (event) => event.preventDefault());
    button.addEventListener("click", act);
}
window.addEventListener("hashchange", open);
element("share").addEventListener("click", async () => {
    const address = await shared();
    if (address !== null) tell(await copy(address) ? "Link copied." : `Copy this link: ${address}`);
});
element("open").addEventListener("click", () => fileField.click());
fileField.addEventListener("change", () => {
    if (fileField.files.length !== 0) start(session.name, { file: fileField.files[0] });
    fileField.value = "";
});
const box = element("console");
box.addEventListener("dragover", (event) => event.dataTransfer.types.includes("Files") && event.preventDefault());
box.addEventListener("drop", (event) => {
    const file = event.dataTransfer.files[0];
    if (!file) return;
    event.preventDefault();
    start(session.name, { file });
});
const stamp = () => new Date().toISOString().slice(0, 19).replace(/:/g, "-");
element("save").addEventListener("click", () => {
    download(`${session.name}-${stamp()}.txt`, `${screen.text(true)}\n`);
    tell("Transcript saved.");
});
element("save-output").addEventListener("click", () => {
    const out = session.stdout;
    if (out.kept < out.total) {
        return tell(`${session.name} wrote ${size(out.total)}; the page keeps only the last ${size(out.kept)}, `
            + "so the whole output cannot be saved.");
    }
    download(`${session.name}-${stamp()}.out`, out.tail());
    tell("Output saved.");
});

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
// megabyte), and the count and CRC-32 of all; the bytes that the page
// keeps of them and of the input not yet read; and the address that
// Copy link copies.
window.dialogues = {
    text: (all = false) => screen.text(all),
    stdout: () => session === null ? [] : [...session.stdout.tail()],
    output: () => ({ total: session?.stdout.total ?? 0, crc32: session?.stdout.crc32 ?? 0 }),
    kept: () => ({ output: session?.stdout.kept ?? 0, input: session?.kept ?? 0 }),
    link: () => shared(),
};

// What the address asks for (a program may have been picked while this
// loaded) starts in a task of its own, after the one that evaluates the
// page's code: the two in one held a phone's page for 60 ms and more.
// One picked in between has started already.
setTimeout(() => {
    if (session === null) open();
});

// Once the page has loaded, its files are kept for offline use, where the
// browser allows (a secure page: https, or this machine).
const keep = () => navigator.serviceWorker?.register("sw.js").catch(() => {}); // the page works without
if (document.readyState === "complete") keep();
else window.addEventListener("load", keep);
