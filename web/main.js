// The page: its elements wired to the console and to the session that
// runs the programs in it. Pick a program and it runs in the console;
// when it ends, the status line says how, and it can run again, below
// what it showed before, as at a console. Buttons under the console do
// what Ctrl-D and Ctrl-C do, for keyboards that have no Ctrl; the
// dialogue's buttons copy a link that types the run's input again, give a
// file as its input, and save what it showed. The address names the
// program, and may hold the input to type (link.js). What only a button
// needs is loaded once the first prompt shows, or once the button is
// pressed. In a frame of another origin's page, the page acts on nothing
// (framing.js), and shows only a link that opens it in a tab of its own;
// embed.html is the page for frames.
//
// Relies on: index.html for the elements; picker.js, programs.js,
// console.js, session.js, status.js, framing.js; viewport.js and
// offline.js, which do their work on their own; scripts.json for the
// scripts loaded once the first prompt shows (link.js, file-input.js,
// exchange.js, saving.js), which are then at hand when asked for;
// embedding.js when Copy embed code is pressed, and view.js (the view of
// the program beside its dialogue) once Show the program is pressed, or a
// link asks for it.
import { Console } from "./console.js";
import { END, ENTER, entry } from "./entries.js";
import { framedElsewhere } from "./framing.js";
import "./offline.js";
import { buttons, names, picked } from "./picker.js";
import { program } from "./programs.js";
import scripts from "./scripts.json";
import { Session } from "./session.js";
import { Status } from "./status.js";
import "./viewport.js";

const body = document.body;
const byId = (id) => document.getElementById(id);
const fullPage = /** @type {HTMLAnchorElement | null} */ (byId("full-page")); // (in the page for a frame alone)
const [again, endInput, stop] = /** @type {HTMLButtonElement[]} */ (["again", "eof", "stop"].map(byId));
const fileField = /** @type {HTMLInputElement} */ (byId("file"));
const box = byId("console");
const terminal = new Console(box);
const status = new Status(byId("status"), terminal);
const session = new Session(terminal, status, names);
const framed = !fullPage && framedElsewhere();
if (framed) {
    const main = document.querySelector("main");
    main.hidden = main.inert = true;
    const own = Object.assign(document.createElement("a"), {
        href: location.href,
        target: "_blank",
        rel: "noopener",
        textContent: "Open it in a tab of its own",
    });
    const notice = Object.assign(document.createElement("p"), { id: "framed" });
    notice.append("This page does nothing in a frame of another site. ", own, ".");
    main.before(notice);
}

// The address names the dialogue: in the address bar, and in the link to
// the full page of the page for a frame.
const addressed = (address) => {
    history.replaceState(null, "", address);
    if (fullPage) fullPage.href = new URL(`./${address}`, location.href).href;
};
session.onStart = (run, address, fromView) => {
    picked(run.name);
    addressed(address);
    again.hidden = true;
    endInput.hidden = stop.hidden = endInput.disabled = stop.disabled = false;
    delete body.dataset.exit;
    if (fromView) {
        // (The view stopped following, and the console program goes on
        // with the dialogue, which the address keeps.)
        view.link().then((fragment) => fragment !== null && session.run === run && addressed(fragment));
        return;
    }
    viewAsked++; // (a view still loading is overtaken)
    if (view?.open) view.close(true); // (another run took the console from the view)
};
// What only the buttons need, loaded once the first prompt shows (so that
// nothing of it comes before), and then at hand when a button is pressed.
let loadedLater = false;
session.onState = (state) => {
    if (state === "reading" && !loadedLater) {
        loadedLater = true;
        // (By their address: a name in a variable is no import for the
        // bundler to follow. A button asks again for one that failed.)
        for (const name of scripts.afterPrompt) import(new URL(name, import.meta.url).href).catch(() => {});
    }
    if (state === "ended") {
        const { outcome } = session.run;
        body.dataset.exit = outcome.stopped ? "stopped" : String(outcome.status ?? "failed");
    }
    body.dataset.state = state;
    if (state !== "ended") return;
    // The buttons that stood for Ctrl-D and Ctrl-C stay where they were,
    // so that a second tap on them does nothing; the focus stays where it
    // was, unless it was on one of them.
    const focused = document.activeElement;
    endInput.disabled = stop.disabled = true;
    again.hidden = false;
    if (focused === endInput || focused === stop) again.focus();
};
terminal.onLeave = () => again.focus();
terminal.onRefused = (words) => status.show(words); // (the console's note is announced)

for (const button of buttons) button.addEventListener("click", () => session.start(button.dataset.program));
again.addEventListener("click", () => (view?.open ? view.again() : session.again()));
// A press on these leaves the focus where it was, so that a phone's
// keyboard stays up while they are tapped.
for (const [button, act] of /** @type {[HTMLButtonElement, () => void][]} */ ([
    [endInput, () => terminal.endInput()],
    [stop, () => terminal.interrupt()],
])) {
    button.addEventListener("mousedown", (event) => event.preventDefault());
    button.addEventListener("click", act);
}
window.addEventListener("hashchange", () => framed || session.open(location.hash));

// The view of the program beside its dialogue (view.js), loaded when its
// button is first pressed: it follows the textbook program of the program
// picked, and has the console while it is open. The page's layout knows
// that it is open by the body's class, `viewing`.
const toggle = byId("show-view");
let view = null; // once loaded
let loadingView = null;
let viewAsked = 0; // the view asked for last: a run or a view asked for since overtakes it
const loadView = () =>
    (loadingView ??= import("./view.js").then(({ View }) => {
        view = new View(terminal, session, {
            after: byId("run"),
            console: box,
            opened: (open) => {
                body.classList.toggle("viewing", open);
                toggle.setAttribute("aria-expanded", String(open));
                toggle.textContent = open ? "Hide the program" : "Show the program";
                if (!open) return;
                again.hidden = true;
                endInput.hidden = stop.hidden = false;
            },
            // (The run's buttons act on the program that the view follows.)
            over: (over) => {
                again.hidden = !over;
                endInput.disabled = stop.disabled = over;
            },
            say: (words) => status.say(words),
            // (The page in one file has neither embed.html nor its files' list beside it.)
            served: document.querySelector('link[rel="manifest"]') !== null,
        });
        toggle.setAttribute("aria-controls", "view");
        return view;
    }));
// Opens the view on `name`, the `entries` of a link given at its reads up
// to the step `at`, when given, or as the `exercise` given asks; unless a
// run, or another view, is asked for before it shows.
async function openView(name, given) {
    const mine = ++viewAsked;
    const shown = await loadView();
    const wanted = () => mine === viewAsked;
    if (!wanted() || (await shown.show(name, { ...given, wanted })) === null) return; // (overtaken)
    picked(name);
    if (!shown.handed) status.say(`The view follows ${name}'s textbook program; close it to run ${name}.`);
}
toggle.addEventListener("click", async () => {
    try {
        const shown = await loadView();
        const run = session.run;
        if (shown.open) shown.close();
        // (The dialogue so far, followed to where the console program is.)
        else if (run?.typed.whole && run.typed.entries.length !== 0) {
            await openView(run.name, { entries: run.typed.entries, at: Infinity });
        } else await openView(run?.name ?? names[0]);
    } catch (error) {
        loadingView = null; // (a press asks again)
        status.say(`The view of the program could not be opened: ${error.message}.`);
    }
});
// A link that asks for the view at a step; the console program runs
// instead if the view cannot be had.
session.onView = (name, entries, at, exercise = null) => {
    openView(name, { entries, at, exercise }).catch(() => session.start(name, { entries }));
    return true;
};

// The package for a course site of the exercise `fragment` (scorm.js).
/** @param {string} fragment @param {"1.2" | "2004"} version */
async function coursePackage(fragment, version = "1.2") {
    const { coursePackage: made } = await import("./scorm.js");
    return made(fragment, version);
}

// The address of the run's dialogue; null, with what it holds said, when
// its input cannot be shared.
async function shared() {
    const fragment = view?.open ? await view.link((words) => status.say(words)) : await session.link();
    return fragment === null ? null : new URL(fragment, location.href).href;
}
byId("share").addEventListener("click", async () => {
    const address = await shared();
    if (address === null) return;
    const { copy } = await import("./exchange.js");
    status.say((await copy(address)) ? "Link copied." : `Copy this link: ${address}`);
});

// The <iframe> that shows this dialogue in another page (embedding.js);
// null, with why said, when its input cannot be shared. The page has the
// button; the page for a frame has a link to the full page in its place;
// the page in one file, which has no embed.html beside it, has neither.
async function embedded() {
    const address = await shared();
    if (address === null) return null;
    const { embedCode } = await import("./embedding.js");
    return embedCode(address, view?.open ? view.state().program : session.run.name, Boolean(view?.open));
}
const embedButton = byId("embed-code");
if (embedButton) {
    embedButton.addEventListener("click", async () => {
        const code = await embedded();
        if (code === null) return;
        const { copy } = await import("./exchange.js");
        status.say(
            (await copy(code))
                ? "Embed code copied: paste it into the HTML of a page, where the frame is to show."
                : `Copy this embed code: ${code}`,
        );
    });
}

// A file opened or dropped on the console: the program's input.
async function give(file) {
    const { FileInput } = await import("./file-input.js");
    session.start(session.run.name, { input: new FileInput(file), file });
}
byId("open").addEventListener("click", () => fileField.click());
fileField.addEventListener("change", () => {
    if (fileField.files.length !== 0) give(fileField.files[0]);
    fileField.value = "";
});
box.addEventListener("dragover", (event) => event.dataTransfer.types.includes("Files") && event.preventDefault());
box.addEventListener("drop", (event) => {
    const file = event.dataTransfer.files[0];
    if (!file) return;
    event.preventDefault();
    give(file);
});

byId("save").addEventListener("click", async () => {
    (await import("./saving.js")).saveTranscript(terminal, session.run, status);
});
byId("save-output").addEventListener("click", async () => {
    (await import("./saving.js")).saveOutput(session.run, status);
});

// For tests and for copying: the console's text since the program that
// runs, or ran last, started (or all of it), each line's trailing blanks
// dropped; the last bytes of standard output (all of them, up to a
// megabyte), and the count and CRC-32 of all; the bytes that the page
// holds of them and of the input not yet read; and the address that
// Copy link copies; the programs loaded.
/** @type {any} */ (window).dialogues = {
    text: (all = false) => terminal.text(all),
    stdout: () => [...(session.run?.stdout.tail() ?? [])],
    output: () => ({ total: session.run?.stdout.total ?? 0, crc32: session.run?.stdout.crc32 ?? 0 }),
    kept: () => ({ output: session.run?.stdout.kept ?? 0, input: session.run?.unread ?? 0 }),
    link: () => shared(),
    // Settles once every program has been loaded, or has failed to.
    programs: () => Promise.allSettled(names.map(program)).then(() => true),
    embedCode: () => embedded(),
    // The view's state (View.state), or null while it is closed; `step(n)`
    // moves it n steps (back where n is negative) and gives it.
    view: () => (view?.open ? view.state() : null),
    step: (n) => (view?.open ? view.step(n) : null),
    // The link that the view's exercise maker makes for `program`, the
    // `input` (its lines, each ending with a newline; text after the last
    // is handed over as Ctrl-D hands it), the questions `ask` and the
    // pass mark; and the package for a course site of an exercise's link.
    exerciseLink: async ({ program, input = "", ask, pass }) => {
        const { link } = await import("./link.js");
        const lines = input.split("\n");
        const last = lines.pop();
        const entries = [...lines.map((line) => entry(line, ENTER)), ...(last === "" ? [] : [entry(last, END)])];
        return new URL(await link(program, entries, null, { ask, pass }), location.href).href;
    },
    scorm: (/** @type {string} */ address, /** @type {"1.2" | "2004"} */ version = "1.2") =>
        coursePackage(new URL(address, location.href).hash, version),
};

// What the address asks for (a program may have been picked while this
// loaded) starts in a task of its own, after the one that evaluates the
// page's code: the two in one held a phone's page for 60 ms and more.
// One picked in between has started already.
setTimeout(() => {
    if (!framed && session.run === null) session.open(location.hash);
});
