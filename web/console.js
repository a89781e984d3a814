// The console on the page, made of the page's own elements: the
// transcript, a log that holds the dialogue as text, and at its end, on
// the prompt's line, a text field where the next line is typed, with a
// text field's editing. Keys do what they do at a console: Enter hands the
// line over and puts it into the transcript, Ctrl-D hands over what is
// typed without a newline (at an empty line, the end of input), Ctrl-C
// stops the program (but copies while text is selected), Ctrl-U and Esc
// clear the line, Up and Down recall the lines typed before. Pasted lines
// are handed over one by one.
//
// What a program writes is drawn at most once a frame, and the transcript
// keeps only its last lines; a program that writes faster than that waits.
// Only the program's words and the page's status are announced, in order,
// each frame's once, in a live region of their own: not the echo of what
// was typed (the keys were said as they were typed), nor the line between
// two runs (the status says how a run ended). The log itself is not live,
// as a screen reader would read an addition there with all the text around
// it; it holds the whole dialogue, to be read and copied.
//
// Relies on: index.html for the elements (#console holds the log, the
// form with the field, and the region that announces; the field's
// description names its element); a run as run.js makes it, for the keys
// to act on.

// Output waits for the screen once this many characters of it are not
// drawn yet.
const HIGH = 1 << 18;
// The transcript keeps the last lines: at most this many newlines, and
// this many characters.
const LINES = 5000;
const CHARACTERS = 1 << 20;
// Lines kept for Up and Down.
const HISTORY = 500;
// Announcements kept in their region (the older are said already), and
// the most of one: the end of what a flood of output brings in a frame.
const ANNOUNCED = 10;
const SAID = 4096;
// The most of the last line that describes the field: the prompt.
const PROMPT = 200;
// The field goes on a line of its own when less than this is left of the
// prompt's line (in characters).
const ROOM = 8;

export class Console {
    // Told when a read that waited goes on, and when Esc is pressed in
    // the field once the run has ended.
    onResume = () => {};
    onLeave = () => {};

    #run = null; // the run that the keys act on
    #runBox = null; // the element that holds its text
    #decoders = [];
    #pending = []; // [kind, text] not yet drawn
    #undrawn = 0; // characters of them
    #frame = 0; // the frame asked for, if any
    #drawnCallbacks = [];
    #drained = null; // resolves the write that waits for the screen
    #pieces = []; // {node, text node, newlines, characters} drawn, first to last
    #newlines = 0;
    #characters = 0;
    #output = ""; // the end of the run's output, for its last line with text: the prompt
    #history = [];
    #recall = -1; // the line of the history shown, while Up and Down browse it
    #draft = ""; // the line that was being typed when they began
    #unsaid = ""; // to be announced once the frame is drawn
    #lastSaid = ""; // announced last

    constructor(box) {
        this.box = box;
        this.log = box.querySelector("[role=log]");
        this.announcer = box.querySelector("[aria-live=polite]");
        this.form = box.querySelector("form");
        this.field = this.form.querySelector("input");
        this.prompt = document.getElementById(this.field.getAttribute("aria-describedby"));
        const field = this.field;
        this.form.addEventListener("submit", (event) => {
            event.preventDefault();
            this.#enter();
        });
        field.addEventListener("keydown", (event) => this.#key(event));
        field.addEventListener("input", (event) => event.isComposing || this.#edited());
        field.addEventListener("compositionend", () => this.#edited());
        field.addEventListener("blur", () => this.#describe());
        // Lines pasted, dropped or otherwise put in at once: a text field
        // would join them into one. (A paste of one line is the field's.)
        field.addEventListener("paste", (event) => {
            const text = event.clipboardData?.getData("text/plain") ?? "";
            if (!/[\r\n]/.test(text)) return;
            event.preventDefault();
            this.#putIn(text);
        });
        field.addEventListener("beforeinput", (event) => {
            const text = event.data ?? event.dataTransfer?.getData("text/plain") ?? "";
            if (!event.cancelable || !/[\r\n]/.test(text)) return;
            event.preventDefault();
            this.#putIn(text);
        });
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
        this.#draw();
        if (told) {
            const atLineStart = this.#pieces.at(-1)?.textNode.data.endsWith("\n") ?? true;
            this.#add(this.log, "ended", `${atLineStart ? "" : "\n"}[${told}]\n`);
        }
        this.#run = run;
        this.#runBox = this.log.appendChild(document.createElement("span"));
        this.#decoders = [null, new TextDecoder(), new TextDecoder()];
        this.#output = "";
        this.prompt.textContent = "";
        this.field.value = "";
        this.field.disabled = this.field.readOnly = false;
        this.field.setAttribute("aria-label", `Input to ${run.name}`);
        this.#fit();
        this.field.focus({ preventScroll: true });
    }

    // The run has ended: the field takes no more text, and keeps the focus.
    detach() {
        this.field.readOnly = true;
        this.field.value = "";
    }

    // Shows what the program wrote to `fd` (1 or 2). Gives a promise when
    // the program should wait for the screen before it writes more.
    write(fd, bytes) {
        this.#queue(fd === 2 ? "error" : "output", this.#decoders[fd].decode(bytes, { stream: true }));
        return this.#undrawn > HIGH ? new Promise((resolve) => (this.#drained = resolve)) : undefined;
    }

    // Calls `then` once all that was given has been drawn.
    whenDrawn(then) {
        this.#drawnCallbacks.push(then);
        this.#schedule();
    }

    // The transcript's text since the run started (or all of it), with the
    // line being typed, each line's trailing blanks dropped.
    text(all = false) {
        const shown = (all ? this.log : this.#runBox)?.textContent ?? "";
        const typed = this.#run?.ended === false ? this.field.value : "";
        return (shown + typed).split("\n").map((line) => line.trimEnd()).join("\n").trimEnd();
    }

    // What End input and Ctrl-D do: what is typed is handed over without
    // a newline; at an empty line, the end of input.
    endInput() {
        const run = this.#live();
        if (!run) return;
        const line = run.discipline.end();
        this.#queue("echo", line);
        this.#handed(line);
    }

    // What Stop and Ctrl-C do: the line is shown with ^C, and the run stops.
    interrupt() {
        const run = this.#live();
        if (!run) return;
        this.#queue("echo", `${this.field.value}^C`);
        run.discipline.clear();
        this.field.value = "";
        run.stop();
    }

    #live() {
        return this.#run?.ended === false ? this.#run : null;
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
            this.#browse(key === "ArrowUp" ? -1 : 1);
        } else {
            return;
        }
        event.preventDefault();
    }

    // Up (-1) and Down (1) through the lines typed before; past the last
    // one, the line that was being typed.
    #browse(step) {
        if (!this.#live()) return;
        if (this.#recall === -1) {
            if (step > 0 || this.#history.length === 0) return;
            this.#draft = this.field.value;
            this.#recall = this.#history.length;
        }
        const to = Math.max(0, this.#recall + step);
        this.#recall = to >= this.#history.length ? -1 : to;
        this.#replace(this.#recall === -1 ? this.#draft : this.#history[to]);
    }

    #replace(line) {
        this.field.value = line;
        this.#edited();
        this.field.setSelectionRange(this.field.value.length, this.field.value.length);
    }

    // The field's text changed: the discipline keeps what fits.
    #edited() {
        const run = this.#live();
        if (!run) return;
        const field = this.field;
        const { value, caret, refused } = run.discipline.edit(field.value);
        if (value !== field.value) {
            field.value = value;
            field.setSelectionRange(caret, caret);
        }
        if (refused !== 0) this.#refused(refused);
    }

    #refused(count) {
        this.#queue("note", `[input full: ${count} character${count === 1 ? "" : "s"} refused]\n`);
    }

    // Enter: the line is handed over and put into the transcript.
    #enter() {
        const run = this.#live();
        if (!run) return;
        const line = run.discipline.enter();
        if (line === null) return this.#refused(1);
        this.#queue("echo", `${line}\n`);
        this.#handed(line);
    }

    #handed(line) {
        this.field.value = "";
        if (line !== "" && line !== this.#history.at(-1)) this.#history.push(line);
        if (this.#history.length > HISTORY) this.#history.shift();
        this.#recall = -1;
        if (this.#run.handed()) this.onResume();
    }

    // Text put in at once: its first line goes where the caret is, each
    // newline is an Enter, and what follows the last stays in the field.
    #putIn(text) {
        const lines = text.split(/\r\n|\r|\n/);
        lines.forEach((line, i) => {
            if (i !== 0) this.#enter();
            if (line === "") return;
            const field = this.field;
            // (As typed, where the browser can: the field's undo then takes it back.)
            if (!document.execCommand("insertText", false, line)) {
                field.setRangeText(line, field.selectionStart, field.selectionEnd, "end");
                this.#edited();
            }
        });
    }

    #queue(kind, text) {
        if (text === "") return;
        this.#pending.push([kind, text]);
        this.#undrawn += text.length;
        this.#schedule();
    }

    #schedule() {
        if (this.#frame === 0) this.#frame = requestAnimationFrame(() => this.#draw());
    }

    // Draws what is pending, as one node for each run of text of one kind,
    // then drops what is beyond the transcript's bounds, and follows the
    // end unless the person has scrolled up to read.
    #draw() {
        cancelAnimationFrame(this.#frame);
        this.#frame = 0;
        const box = this.box;
        if (this.#pending.length !== 0) {
            const follow = box.scrollHeight - box.scrollTop - box.clientHeight < box.clientHeight / 4;
            const merged = [];
            for (const [kind, text] of this.#pending) {
                if (merged.at(-1)?.[0] === kind) merged.at(-1)[1] += text;
                else merged.push([kind, text]);
            }
            this.#pending = [];
            this.#undrawn = 0;
            const fragment = document.createDocumentFragment();
            for (const [kind, text] of merged) this.#add(fragment, kind, text);
            this.#runBox.append(fragment);
            let words = "";
            for (const [kind, text] of merged) {
                // (What was typed ends the line that it was typed on.)
                const said = kind === "output" || kind === "error" ? text : "\n";
                this.#output = (this.#output + said).slice(-2 * PROMPT);
                if (kind === "output" || kind === "error" || kind === "note") words += text;
            }
            this.announce(words);
            this.#describe();
            this.#trim();
            this.#fit();
            if (follow) box.scrollTop = box.scrollHeight;
        }
        this.#drained?.();
        this.#drained = null;
        const callbacks = this.#drawnCallbacks;
        this.#drawnCallbacks = [];
        for (const then of callbacks) then();
        this.#say();
    }

    // Has a screen reader say `words`, with nothing around them, after all
    // that was given before: what one frame brings is said as one
    // announcement, so that its parts keep their order.
    announce(words) {
        if (words.trim() === "") return;
        this.#unsaid += (this.#unsaid === "" || this.#unsaid.endsWith("\n") ? "" : "\n") + words;
        this.#schedule();
    }

    #say() {
        if (this.#unsaid === "") return;
        // A screen reader (Orca) drops an announcement that is the same as
        // the last one, as it takes it for the same told twice: a prompt
        // asked again differs from the one before by a no-break space at
        // its end, which is not heard.
        const words = this.#unsaid === this.#lastSaid ? `${this.#unsaid}\u00a0` : this.#unsaid;
        this.#lastSaid = words;
        this.#unsaid = "";
        const said = document.createElement("p");
        said.textContent = words.length <= SAID ? words : `…${words.slice(-SAID)}`;
        this.announcer.append(said);
        if (this.announcer.childElementCount > ANNOUNCED) this.announcer.firstElementChild.remove();
    }

    // The field's description is the prompt, its output's last line with
    // text. It changes only while the field has not the focus: a screen
    // reader says a change of the focused field's description, and the
    // prompt has been said already, as it came.
    #describe() {
        if (document.activeElement === this.field) return;
        const prompt = this.#output.split("\n").filter((line) => line.trim() !== "").at(-1) ?? "";
        if (this.prompt.textContent !== prompt) this.prompt.textContent = prompt;
    }

    // Appends `text` of `kind` to `parent`: the program's output as plain
    // text, the rest in an element that says what it is (the line between
    // runs hidden from screen readers: the status said it).
    #add(parent, kind, text) {
        const textNode = document.createTextNode(text);
        let node = textNode;
        if (kind !== "output") {
            node = document.createElement("span");
            node.className = kind;
            node.append(textNode);
            if (kind === "ended") node.setAttribute("aria-hidden", "true");
        }
        parent.append(node);
        const newlines = text.split("\n").length - 1;
        this.#pieces.push({ node, textNode, newlines, characters: text.length });
        this.#newlines += newlines;
        this.#characters += text.length;
    }

    // Drops the oldest text beyond the bounds: whole pieces, then the
    // start of the first one left.
    #trim() {
        for (;;) {
            const lines = this.#newlines - LINES;
            const characters = this.#characters - CHARACTERS;
            const first = this.#pieces[0];
            if (lines <= 0 && characters <= 0) return;
            const text = first.textNode.data;
            let cut = Math.max(0, characters);
            for (let n = 0, at = -1; n < lines; n++) {
                at = text.indexOf("\n", at + 1);
                cut = at === -1 ? text.length : Math.max(cut, at + 1);
                if (at === -1) break;
            }
            if (cut >= text.length) {
                first.node.remove();
                this.#pieces.shift();
                this.#newlines -= first.newlines;
                this.#characters -= first.characters;
            } else {
                const gone = text.slice(0, cut).split("\n").length - 1;
                first.textNode.deleteData(0, cut);
                first.newlines -= gone;
                first.characters -= cut;
                this.#newlines -= gone;
                this.#characters -= cut;
            }
        }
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
