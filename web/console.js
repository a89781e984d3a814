// The console on the page, made of the page's own elements: the
// transcript, and at its end, on the prompt's line, a text field where the
// next line is typed, with a text field's editing. Keys do what they do at
// a console: Enter hands the line over and echoes it, Ctrl-D hands over
// what is typed without a newline (at an empty line, the end of input),
// Ctrl-C stops the program (but copies while text is selected), Ctrl-U
// and Esc clear the line, Up and Down recall the lines typed before; lines
// pasted are handed over one by one. This file holds the field and its
// keys; the transcript draws, the announcer tells a screen reader, the
// history recalls, and the run takes each line.
//
// Relies on: index.html for the elements (#console holds the log, the
// form with the field, and the live region; the field's description
// names its element); transcript.js, announcer.js, history.js; a run as
// run.js makes it, for the keys to act on.
import { Announcer } from "./announcer.js";
import { History } from "./history.js";
import { Transcript } from "./transcript.js";

// The field goes on a line of its own when less than this is left of the
// prompt's line (in characters).
const ROOM = 8;

export class Console {
    // Told when Esc is pressed in the field once the run has ended.
    onLeave = () => {};

    #run = null; // the run that the keys act on
    #history = new History();

    constructor(box) {
        this.box = box;
        this.form = box.querySelector("form");
        const field = (this.field = this.form.querySelector("input"));
        this.transcript = new Transcript(box.querySelector("[role=log]"), box);
        const prompt = document.getElementById(field.getAttribute("aria-describedby"));
        this.announcer = new Announcer(box.querySelector("[aria-live=polite]"), prompt, field,
            () => this.transcript.schedule());
        this.transcript.onFrame = (pieces) => {
            this.announcer.drawn(pieces);
            this.#fit();
        };
        this.transcript.onFrameEnd = () => this.announcer.say();
        this.form.addEventListener("submit", (event) => { event.preventDefault(); this.#enter(); });
        field.addEventListener("keydown", (event) => this.#key(event));
        field.addEventListener("input", (event) => event.isComposing || this.#edited());
        field.addEventListener("compositionend", () => this.#edited());
        field.addEventListener("blur", () => this.announcer.describe());
        // Lines pasted, dropped or otherwise put in at once: a text field
        // would join them into one. (A paste of one line is the field's.)
        const putIn = (event, text) => {
            if (!/[\r\n]/.test(text)) return;
            event.preventDefault();
            this.#putIn(text);
        };
        field.addEventListener("paste", (event) => putIn(event, event.clipboardData?.getData("text/plain") ?? ""));
        field.addEventListener("beforeinput", (event) => event.cancelable
            && putIn(event, event.data ?? event.dataTransfer?.getData("text/plain") ?? ""));
        // A tap or click on the console types there, unless it selected text.
        box.addEventListener("click", () => {
            if (document.activeElement !== field && getSelection().isCollapsed) field.focus({ preventScroll: true });
        });
        new ResizeObserver(() => this.#fit()).observe(box);
    }

    // From now on the keys act on `run`, whose text starts on the line
    // after what the last run wrote and a line that says how it ended
    // (`told`, when there was a last run).
    attach(run, told) {
        this.transcript.begin(told);
        this.announcer.begin();
        this.#run = run;
        this.field.value = "";
        this.field.disabled = false;
        this.field.readOnly = !run.typing;
        this.field.setAttribute("aria-label", `Input to ${run.name}`);
        this.#fit();
        this.field.focus({ preventScroll: true });
    }

    // The run has ended: the field takes no more text, and keeps the focus.
    detach() {
        [this.field.readOnly, this.field.value] = [true, ""];
    }

    // The transcript's text since the run started (or all of it), with the
    // line being typed, each line's trailing blanks dropped.
    text(all = false) {
        const typed = this.#run?.typing ? this.field.value : "";
        return (this.transcript.text(all) + typed).split("\n").map((line) => line.trimEnd()).join("\n").trimEnd();
    }

    // A step of a dialogue given again, as it was typed: its text, then the
    // key that ended it ("\n" Enter, "\x04" Ctrl-D, "\x03" Ctrl-C).
    play(step) {
        this.#replace(step.slice(0, -1));
        ({ "\n": () => this.#enter(), "\x04": () => this.endInput(), "\x03": () => this.interrupt() })[step.at(-1)]();
    }

    // What End input and Ctrl-D do: what is typed is handed over without
    // a newline; at an empty line, the end of input.
    endInput() {
        const line = this.#run?.end() ?? null;
        if (line !== null) this.#handed(line, "");
    }

    // What Stop and Ctrl-C do: the line is shown with ^C, and the run stops.
    interrupt() {
        if (this.#run?.ended !== false) return;
        this.transcript.queue("echo", `${this.field.value}^C`);
        this.field.value = "";
        this.#run.interrupt();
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
        if (refused !== 0) this.#refused(refused);
    }

    #refused(count) {
        this.transcript.queue("note", `[input full: ${count} character${count === 1 ? "" : "s"} refused]\n`);
    }

    // Enter: the line is handed over and put into the transcript.
    #enter() {
        if (!this.#run?.typing) return;
        const line = this.#run.enter();
        if (line === null) return this.#refused(1);
        this.#handed(line, "\n");
    }

    #handed(line, end) {
        this.transcript.queue("echo", line + end);
        this.field.value = "";
        this.#history.add(line);
    }

    // Text put in at once: its first line goes where the caret is, each
    // newline is an Enter, and what follows the last stays in the field.
    #putIn(text) {
        text.split(/\r\n|\r|\n/).forEach((line, i) => {
            if (i !== 0) this.#enter();
            // (As typed, where the browser can: the field's undo then takes it back.)
            if (line !== "" && !document.execCommand("insertText", false, line)) {
                this.field.setRangeText(line, this.field.selectionStart, this.field.selectionEnd, "end");
                this.#edited();
            }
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
