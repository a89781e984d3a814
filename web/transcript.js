// The transcript: what the programs wrote, what was typed and the lines
// between runs, as text in the console's log. What is given is drawn at
// most once a frame, as one node for each run of text of one kind, and
// the log keeps only its last LINES lines and CHARACTERS characters.
// A program that writes faster than the screen draws waits: a task once
// HIGH characters wait to be drawn, so that the page stays responsive;
// what waits beyond the bounds could never be shown, so it is dropped
// before it is drawn, and a flood costs the screen one frame's worth.
//
// Relies on: the log element that it is given, and a frame to draw in
// (requestAnimationFrame).

export const HIGH = 1 << 18;
export const LINES = 5000;
export const CHARACTERS = 1 << 20;

const newlinesIn = (text) => {
    let count = 0;
    for (let at = text.indexOf("\n"); at !== -1; at = text.indexOf("\n", at + 1)) count++;
    return count;
};

// A breath for the page between two writes of a flood: a task, which
// lets input and drawing in, and no wait for a frame.
const breath = () => new Promise((resolve) => {
    const channel = new MessageChannel();
    channel.port1.onmessage = resolve;
    channel.port2.postMessage(null);
});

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
        this.queue(fd === 2 ? "error" : "output", this.#decoders[fd].decode(bytes, { stream: true }));
        return this.#undrawn > HIGH ? breath() : undefined;
    }

    // Text of `kind` ("output", "error", "echo", "note") to be drawn.
    queue(kind, text) {
        if (text === "") return;
        const newlines = newlinesIn(text);
        this.#pending.push({ kind, text, newlines });
        this.#undrawn += text.length;
        this.#undrawnLines += newlines;
        // What the bounds would drop once drawn is dropped now: a piece
        // after which the rest alone fills them.
        for (let first; (first = this.#pending[0]) !== undefined;) {
            const characters = this.#undrawn - first.text.length;
            const lines = this.#undrawnLines - first.newlines;
            if (characters < CHARACTERS && lines <= LINES) break;
            this.#pending.shift();
            this.#undrawn = characters;
            this.#undrawnLines = lines;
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
