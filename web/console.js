// The console on the page, made of the page's own elements: the
// transcript, and at its end, on the prompt's line, a text field where the
// next line is typed, with a text field's editing. Keys do what they do at
// a console: Enter hands the line over and echoes it, Ctrl-D hands over
// what is typed without a newline (at an empty line, the end of input),
// Ctrl-C stops the program (but copies while text is selected), Ctrl-U
// and Esc clear the line, Up and Down recall the lines typed before; lines
// pasted are handed over one by one. What the input's bound refuses is
// said once for each edit or paste, on a line of its own, and to
// `onRefused` for the status line. This file holds the field and its
// keys; the transcript draws, the announcer tells a screen reader, the
// history recalls, and the run takes each line and tells what to echo.
//
// Relies on: index.html for the elements (#console holds the log, the
// form with the field, and the live region; the field's description
// names its element); transcript.js, announcer.js, history.js; a run as
// run.js makes it, for the keys to act on; entries.js for the keys.
import { Announcer } from "./announcer.js";
import { END, INTERRUPT } from "./entries.js";
import { History } from "./history.js";
import { sharedEnds } from "./line-discipline.js";
import { nearEnd, Transcript } from "./transcript.js";

/**
 * What the console's keys act on (attach): a run (run.js), or a view that
 * follows a program (view.js). `typing` says whether the keys give input
 * now; `edit` takes the field's text and gives what it keeps; `enter` and
 * `end` hand the line over (Enter, Ctrl-D), giving null where nothing
 * was taken; `interrupt` is Ctrl-C.
 * @typedef {object} Keys
 * @property {string} name
 * @property {boolean} ended
 * @property {boolean} typing
 * @property {(value: string) => import("./line-discipline.js").Edit} edit
 * @property {() => string | null} enter
 * @property {() => string | null} end
 * @property {() => void} interrupt
 */

// The field goes on a line of its own when less than this is left of the
// prompt's line (in characters).
const ROOM = 8;

export class Console {
    // Told when Esc is pressed in the field once the run has ended.
    onLeave = () => {};
    // Told, in words, when the input's bound refused text.
    /** @type {(words: string) => void} */
    onRefused = () => {};

    #transcript;
    #announcer;
    /** @type {Keys | null} */
    #run = null; // what the keys act on
    #agreed = ""; // the field's text as the run last took it
    #history = new History();
    #refusals = null; // {refused} while text put in at once goes in, to be said once
    #shown = null; // the view's text (show), while it is in the run's part

    constructor(box) {
        this.box = box;
        this.form = box.querySelector("form");
        const field = (this.field = this.form.querySelector("input"));
        this.#transcript = new Transcript(box.querySelector("[role=log]"), box);
        const prompt = document.getElementById(field.getAttribute("aria-describedby"));
        this.#announcer = new Announcer(box.querySelector("[aria-live=polite]"), prompt, field, () =>
            this.#transcript.schedule(),
        );
        // (The field is fitted to the prompt's line once a flood ends: a
        // line of the transcript's length is laid out again for it.)
        this.#transcript.onFrame = (pieces, flood) => {
            this.#announcer.drawn(pieces);
            if (!flood) this.#fit();
        };
        this.#transcript.onFrameEnd = () => this.#announcer.say();
        this.form.addEventListener("submit", (event) => {
            event.preventDefault();
            this.#enter();
        });
        field.addEventListener("keydown", (event) => this.#key(event));
        field.addEventListener("input", (event) => {
            if (event.isComposing) return;
            // Lines put in with no cancelable beforeinput (Firefox's
            // scripted insertion): the field joined them, and is put back.
            if (/[\r\n]/.test(event.data ?? "")) this.#joined(event.data);
            else this.#edited();
        });
        field.addEventListener("compositionend", () => this.#edited());
        field.addEventListener("blur", () => this.#announcer.describe());
        // Lines pasted, dropped or otherwise put in at once: a text field
        // would join them into one. (A paste of one line is the field's.)
        const putIn = (event, text) => {
            if (!/[\r\n]/.test(text)) return;
            event.preventDefault();
            this.#putIn(text);
        };
        field.addEventListener("paste", (event) => putIn(event, event.clipboardData?.getData("text/plain") ?? ""));
        field.addEventListener(
            "beforeinput",
            (event) => event.cancelable && putIn(event, event.data ?? event.dataTransfer?.getData("text/plain") ?? ""),
        );
        // A tap or click on the console types there, unless it selected text.
        box.addEventListener("click", () => {
            if (document.activeElement !== field && getSelection().isCollapsed) field.focus({ preventScroll: true });
        });
        // A console at its end stays there when its box changes size (a row
        // of buttons under it wraps, a keyboard comes up), as the transcript
        // follows what is written: near its end, within a quarter of a box.
        let atEnd = true;
        box.addEventListener("scroll", () => (atEnd = nearEnd(box)), { passive: true });
        new ResizeObserver(() => {
            this.#fit();
            if (atEnd) box.scrollTop = box.scrollHeight;
        }).observe(box);
    }

    // From now on the keys act on `run`, whose text starts on the line
    // after what the last run wrote and a line that says how it ended
    // (`after`, the last run's summary, when there was one), and after
    // `command`, when it is given: the command that a console would show.
    /** @param {Keys} run */
    attach(run, { after = null, command = null } = {}) {
        // (What a view showed last, at the end of the run's part, ends it.)
        const shown = this.#shown?.parentNode === this.#transcript.runElement ? this.#shown.textContent : "";
        // (What a view showed is text once another run has the console: its
        // pieces go to no step.)
        for (const piece of this.#shown?.querySelectorAll("[data-step]") ?? []) {
            for (const name of ["data-step", "role", "tabindex"]) piece.removeAttribute(name);
        }
        this.#transcript.begin(after, shown);
        if (command !== null) this.#transcript.queue("command", `${command}\n`);
        this.#take(run);
        // (A page in another page's frame takes the focus only from within:
        // its run starts as the frame loads, and the focus is the other page's.)
        if (window.self === window.top || document.hasFocus()) this.field.focus({ preventScroll: true });
    }

    // The run attached last is taken back (Transcript.retract): its text
    // and the line before it go, and the keys act on `keys` again, in the
    // part of the transcript before it, as they did before it.
    /** @param {Keys} keys */
    retract(keys) {
        this.#transcript.retract();
        this.#take(keys);
    }

    // The keys act on `run`, whose field starts empty.
    /** @param {Keys} run */
    #take(run) {
        this.#announcer.begin();
        this.#run = run;
        this.field.value = this.#agreed = "";
        this.field.disabled = false;
        this.field.readOnly = !run.typing;
        this.field.setAttribute("aria-label", `Input to ${run.name}`);
        this.#fit();
    }

    // The run has ended: the field takes no more text, and keeps the focus.
    detach() {
        [this.field.readOnly, this.field.value] = [true, ""];
    }

    // The transcript's text since the run started (or all of it), with the
    // line being typed, each line's trailing blanks dropped.
    text(all = false) {
        const typed = this.#run?.typing ? this.field.value : "";
        return (this.#transcript.text(all) + typed)
            .split("\n")
            .map((line) => line.trimEnd())
            .join("\n")
            .trimEnd();
    }

    // What the program wrote to `fd`, as Transcript.write takes it.
    write(fd, bytes) {
        return this.#transcript.write(fd, bytes);
    }

    // A line that the run took (typed, or given again), with the key that
    // handed it over (entries.js): echoed as a console echoes it, and kept
    // for Up and Down.
    echo(line, key) {
        this.#transcript.queue("echo", line + (key === INTERRUPT ? "^C" : key === END ? "" : "\n"));
        this.took(line, key);
    }

    // For a view that follows a program step by step (view.js), whose
    // keys the console was attached to: the dialogue as it stood at the
    // step shown, `pieces` ([kind, text, step] in order: "output", "echo";
    // `step`, where given, the step that a press on the piece goes to), in
    // place of what the view showed before, in an element of the view's
    // own at the end of the run's text (the transcript's bounds and the
    // announcer know nothing of it: the view's live region speaks); the
    // field takes text while the keys' owner is typing.
    show(pieces) {
        this.#transcript.draw();
        const part = this.#transcript.runElement;
        const shown = pieces.filter(([, text]) => text !== "");
        const same =
            this.#shown?.parentNode === part &&
            this.#shown.childElementCount === shown.length &&
            shown.every(([kind, text, step], i) => {
                const node = /** @type {HTMLElement} */ (this.#shown.children[i]);
                return node.className === kind && node.textContent === text && node.dataset.step === `${step ?? ""}`;
            });
        this.field.readOnly = !this.#run?.typing;
        if (same) return; // (most steps write nothing: the page need not be laid out again)
        if (this.#shown?.parentNode !== part) this.#shown = part.appendChild(document.createElement("span"));
        this.#shown.replaceChildren(
            ...shown.map(([kind, text, step], i) => {
                const node = document.createElement("span");
                node.className = kind;
                node.textContent = text;
                if (step !== undefined) {
                    // (One of them is in the order of Tab, the last: the arrows
                    // move among them.)
                    Object.assign(node.dataset, { step: String(step) });
                    node.setAttribute("role", "button");
                    node.tabIndex = i === shown.length - 1 ? 0 : -1;
                }
                return node;
            }),
        );
        this.#fit();
        this.box.scrollTop = this.box.scrollHeight;
    }

    // Tells `handler` of each key pressed in the console, the field's
    // included, once the field has acted on it.
    listen(handler) {
        this.box.addEventListener("keydown", handler);
    }

    // The field takes the focus, where it is, with no scrolling.
    focus() {
        this.field.focus({ preventScroll: true });
    }

    // A line that the view took (from the field, with its key): the field
    // is cleared and the line kept for Up and Down; the view shows it.
    took(line, key) {
        this.field.value = this.#agreed = "";
        if (key !== INTERRUPT) this.#history.add(line);
    }

    // What the transcript no longer holds of what it was given (as
    // Transcript.dropped says).
    get dropped() {
        return this.#transcript.dropped;
    }

    // Calls `then` once all that was given has been drawn.
    whenDrawn(then) {
        this.#transcript.whenDrawn(then);
    }

    // Has a screen reader say `words`, in turn with the program's.
    announce(words) {
        this.#announcer.announce(words);
    }

    // What End input and Ctrl-D do: what is typed is handed over without
    // a newline; at an empty line, the end of input.
    endInput() {
        this.#run?.end();
    }

    // What Stop and Ctrl-C do: the line is shown with ^C, and the run stops.
    interrupt() {
        if (this.#run?.ended === false) this.#run.interrupt();
    }

    #key(event) {
        if (event.isComposing || event.altKey || event.metaKey) return;
        const key = event.key;
        const control = event.ctrlKey ? key.toLowerCase() : "";
        if (control === "c") {
            const field = this.field;
            if (field.selectionStart !== field.selectionEnd || !getSelection().isCollapsed) return; // a copy
            this.interrupt();
        } else if (control === "d") {
            this.endInput();
        } else if (control === "u" || (key === "Escape" && this.field.value !== "")) {
            this.#replace("");
        } else if (key === "Escape") {
            if (this.#run?.ended) this.onLeave();
            return;
        } else if ((key === "ArrowUp" || key === "ArrowDown") && !event.ctrlKey && !event.shiftKey) {
            const line = this.#run?.typing ? this.#history.browse(key === "ArrowUp" ? -1 : 1, this.field.value) : null;
            if (line !== null) this.#replace(line);
        } else {
            return;
        }
        event.preventDefault();
    }

    #replace(line) {
        this.field.value = line;
        this.#edited();
        this.field.setSelectionRange(this.field.value.length, this.field.value.length);
    }

    // The field's text changed: the run keeps what fits.
    #edited() {
        if (!this.#run?.typing) return;
        const field = this.field;
        const { value, caret, refused } = this.#run.edit(field.value);
        if (value !== field.value) {
            field.value = value;
            field.setSelectionRange(caret, caret);
        }
        this.#agreed = value;
        if (refused !== 0) this.#refused(refused);
    }

    // `count` characters were refused: said at once, or, while text put in
    // at once goes in, added up and said once it is all in.
    #refused(count) {
        if (this.#refusals !== null) this.#refusals.refused += count;
        else this.#say(count);
    }

    // Says, on a line of its own, that `refused` characters were refused,
    // and, of text put in at once, how many were `taken`.
    #say(refused, taken = 0) {
        const number = (n) => n.toLocaleString("en-US");
        const characters = (n) => `${number(n)} character${n === 1 ? "" : "s"}`;
        const words =
            taken === 0 ? `${characters(refused)} refused` : `${characters(taken)} taken, ${number(refused)} refused`;
        this.#transcript.queue("note", `${this.#transcript.atLineStart ? "" : "\n"}[input full: ${words}]\n`);
        this.onRefused(`The input is full: ${words}.`);
    }

    // Enter: the line is handed over (and echoed, as the run tells).
    #enter() {
        if (this.#run?.typing && this.#run.enter() === null) this.#refused(1);
    }

    // The field took `text` with its lines joined: the field's text goes
    // back to what it was, with what the insertion replaced selected, and
    // the lines are put in.
    #joined(text) {
        const before = this.#agreed;
        const [start, end] = sharedEnds(before, this.field.value);
        this.field.value = before;
        this.field.setSelectionRange(start, before.length - end);
        this.#putIn(text);
    }

    // Text put in at once: its first line goes where the caret is, each
    // newline is an Enter, and what follows the last stays in the field.
    // (Put in by the page, not as typed: an insertion that the browser
    // makes while it handles another one sees the field as it was before.)
    #putIn(text) {
        const lines = text.split(/\r\n|\r|\n/);
        this.#refusals = { refused: 0 };
        try {
            if (this.#run?.typing) this.#putLines(lines);
            else this.field.setRangeText(lines.join(""), this.field.selectionStart, this.field.selectionEnd, "end");
        } finally {
            const { refused } = this.#refusals;
            this.#refusals = null;
            const put = lines.reduce((sum, line) => sum + [...line].length, lines.length - 1);
            if (refused !== 0) this.#say(refused, put - refused);
        }
    }

    // The `lines` put in, for a run that takes them: the first after what
    // is before the caret, each but the last handed over by an Enter
    // without passing through the field (a paste of many lines costs the
    // page a line's work a line), and the last in the field, before what
    // was after the caret, the caret after it.
    #putLines(lines) {
        const field = this.field;
        const [head, tail] = [field.value.slice(0, field.selectionStart), field.value.slice(field.selectionEnd)];
        lines.forEach((line, i) => {
            const text = (i === 0 ? head : "") + line;
            if (i === lines.length - 1) {
                field.value = text + tail;
                field.setSelectionRange(text.length, text.length);
                this.#edited();
                return;
            }
            const { refused } = this.#run.edit(text);
            if (refused !== 0) this.#refused(refused);
            this.#enter();
        });
    }

    // The field takes the rest of the prompt's line, or a line of its own
    // when too little of it is left.
    #fit() {
        const field = this.field;
        field.style.width = "1px";
        const style = getComputedStyle(this.box);
        const left = parseFloat(style.paddingLeft);
        const inner = this.box.clientWidth - left - parseFloat(style.paddingRight);
        const room = inner - (field.offsetLeft - left);
        const character = parseFloat(style.fontSize) * 0.6;
        field.style.width = room >= ROOM * character ? `${Math.floor(room)}px` : "100%";
    }
}
