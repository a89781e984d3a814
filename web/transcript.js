// The transcript: what the programs wrote, what was typed and the lines
// between runs, as text in the console's log. What is given is drawn at
// most once a frame, as one node for each run of text of one kind, and
// the log keeps only its last LINES lines and CHARACTERS characters.
// A program that writes for SLICE ms without a pause gives the page a
// turn (a task: no wait for a frame), so that the page stays responsive;
// what waits beyond the bounds could never be shown, so it is dropped
// before it is drawn, and a flood costs the screen one frame's worth.
//
// Relies on: the log element that it is given, and a frame to draw in
// (requestAnimationFrame).

export const SLICE = 50;
export const LINES = 5000;
export const CHARACTERS = 1 << 20;

const newlinesIn = (text) => {
    let count = 0;
    for (let at = text.indexOf("\n"); at !== -1; at = text.indexOf("\n", at + 1)) count++;
    return count;
};

// Where to cut the start of `text` so as to drop `characters` of it and
// its first `lines` lines (those after the cut then start a line).
function cutFor(text, characters, lines) {
    let cut = Math.max(0, characters);
    for (let n = 0, at = -1; n < lines; n++) {
        at = text.indexOf("\n", at + 1);
        if (at === -1) return text.length;
        cut = Math.max(cut, at + 1);
    }
    return cut;
}

// A task of its own, after those already queued: input and drawing come
// in between.
const task = (then) => {
    const channel = new MessageChannel();
    channel.port1.onmessage = then;
    channel.port2.postMessage(null);
};

export class Transcript {
    // Told of the pieces that a frame draws, [kind, text] in order, once
    // they are in the log; and once the frame's calls have been made.
    onFrame = () => {};
    onFrameEnd = () => {};

    #log;
    #scroller; // the element that scrolls the log
    #box = null; // the element of the run now
    #decoders = [];
    #pending = []; // {kind, text, newlines} not yet drawn
    #undrawn = 0; // characters of them
    #undrawnLines = 0;
    #slice = null; // when the program's writes in this task began
    #frame = 0; // the frame asked for, if any
    #callbacks = [];
    #pieces = []; // {node, textNode, newlines, characters} drawn, first to last
    #newlines = 0;
    #characters = 0;

    constructor(log, scroller) {
        this.#log = log;
        this.#scroller = scroller;
    }

    // A new run's text starts below what is there, after a line that says
    // how the last one ended (`told`, when there was one).
    begin(told) {
        this.draw();
        if (told) {
            const atLineStart = this.#pieces.at(-1)?.textNode.data.endsWith("\n") ?? true;
            this.#add(this.#log, "ended", `${atLineStart ? "" : "\n"}[${told}]\n`);
        }
        this.#box = this.#log.appendChild(document.createElement("span"));
        this.#decoders = [null, new TextDecoder(), new TextDecoder()];
    }

    // What the program wrote to `fd` (1 or 2). Gives a promise when the
    // program should wait before it writes more.
    write(fd, bytes) {
        const text = this.#decoders[fd].decode(bytes, { stream: true });
        this.queue(fd === 2 ? "error" : "output", text);
        // (The task queued at a slice's start ends it, once the program waits.)
        if (this.#slice === null) task(() => (this.#slice = null));
        this.#slice ??= performance.now();
        return performance.now() - this.#slice < SLICE ? undefined : new Promise(task);
    }

    // Text of `kind` ("output", "error", "echo", "note") to be drawn.
    queue(kind, text) {
        if (text === "") return;
        const newlines = newlinesIn(text);
        this.#pending.push({ kind, text, newlines });
        this.#undrawn += text.length;
        this.#undrawnLines += newlines;
        // What the bounds would drop once drawn is dropped now, as #trim
        // drops it: whole pieces, then the start of the first one left.
        while (this.#undrawn > CHARACTERS || this.#undrawnLines > LINES) {
            const first = this.#pending[0];
            const cut = Math.min(cutFor(first.text, this.#undrawn - CHARACTERS, this.#undrawnLines - LINES),
                first.text.length);
            const gone = cut === first.text.length ? first.newlines : newlinesIn(first.text.slice(0, cut));
            if (cut === first.text.length) this.#pending.shift();
            else [first.text, first.newlines] = [first.text.slice(cut), first.newlines - gone];
            this.#undrawn -= cut;
            this.#undrawnLines -= gone;
        }
        this.schedule();
    }

    // Calls `then` once all that was given has been drawn.
    whenDrawn(then) {
        this.#callbacks.push(then);
        this.schedule();
    }

    schedule() {
        if (this.#frame === 0) this.#frame = requestAnimationFrame(() => this.draw());
    }

    // The text since the run started (or all of it).
    text(all = false) {
        return (all ? this.#log : this.#box)?.textContent ?? "";
    }

    // Draws what is pending, then drops what is beyond the bounds, and
    // follows the end unless the person has scrolled up to read.
    draw() {
        cancelAnimationFrame(this.#frame);
        this.#frame = 0;
        const merged = [];
        for (const { kind, text } of this.#pending) {
            if (merged.at(-1)?.[0] === kind) merged.at(-1)[1] += text;
            else merged.push([kind, text]);
        }
        this.#pending = [];
        this.#undrawn = this.#undrawnLines = 0;
        if (merged.length !== 0) {
            const box = this.#scroller;
            const follow = box.scrollHeight - box.scrollTop - box.clientHeight < box.clientHeight / 4;
            const fragment = document.createDocumentFragment();
            for (const [kind, text] of merged) this.#add(fragment, kind, text);
            this.#box.append(fragment);
            this.#trim();
            this.onFrame(merged);
            if (follow) box.scrollTop = box.scrollHeight;
        }
        const callbacks = this.#callbacks;
        this.#callbacks = [];
        for (const then of callbacks) then();
        this.onFrameEnd();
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
        const newlines = newlinesIn(text);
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
            const cut = cutFor(text, characters, lines);
            if (cut >= text.length) {
                first.node.remove();
                this.#pieces.shift();
                this.#newlines -= first.newlines;
                this.#characters -= first.characters;
            } else {
                const gone = newlinesIn(text.slice(0, cut));
                first.textNode.deleteData(0, cut);
                first.newlines -= gone;
                first.characters -= cut;
                this.#newlines -= gone;
                this.#characters -= cut;
            }
        }
    }
}
