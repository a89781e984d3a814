// The transcript: what the programs wrote, what was typed and the lines
// between runs, as text in the console's log. What is given is drawn at
// most once a frame, as one node for each run of text of one kind, and
// the log keeps only its last LINES lines and CHARACTERS characters.
// A program that writes for SLICE_MS without a pause gives the page a
// turn (a task: no wait for a frame), so that the page stays responsive;
// what waits beyond the bounds could never be shown, so it is dropped
// before it is drawn, and a flood costs the screen one frame's worth. A
// program's bytes wait as they were written, and are decoded only as they
// are drawn: what the bounds drop before then is never decoded, so that a
// line of any length costs the page the decoding of its end alone. The
// transcript counts the lines that it no longer holds, for Save to say.
//
// Relies on: the log element that it is given, and a frame to draw in
// (requestAnimationFrame).

const SLICE_MS = 50;
export const LINES = 5000;
export const CHARACTERS = 1 << 18;
// While a program floods, a frame draws it only once this many times as
// long as the last drawing took has passed, or EVERY ms, if that is less.
const PACE = 60;
const EVERY = 2500;

// The newlines in text, or in bytes of UTF-8 (where a byte 10 is nothing
// but a newline): "\n" or 10 is `newline`.
/** @typedef {{ length: number, indexOf(item: string | number, from?: number): number }} Sequence */
/** @param {Sequence} sequence */
const newlinesIn = (sequence, newline = /** @type {string | number} */ ("\n")) => {
    let count = 0;
    for (let at = sequence.indexOf(newline); at !== -1; at = sequence.indexOf(newline, at + 1)) count++;
    return count;
};

// Whether `box` is scrolled to near its end, within a quarter of what it
// shows: where a console follows what is written.
export const nearEnd = (box) => box.scrollHeight - box.scrollTop - box.clientHeight < box.clientHeight / 4;

// The least number of characters (UTF-16 units) that `n` bytes of UTF-8
// decode to, wherever in a stream they start and end: a character, or a
// sequence that is not one, takes at most 3 bytes a unit (4 bytes give
// two), up to 3 bytes at the start may be passed over to reach the start
// of a character, and up to 3 at the end wait for the bytes after them.
const least = (n) => Math.max(0, Math.floor(n / 3) - 2);

// The bytes of `bytes` that decode as they would after those before it,
// once those are dropped and the decoder starts afresh: from where a
// character starts, unless the byte before, `before`, ended one (a byte
// below 0x80 does). Past 3 continuation bytes the decoder starts afresh
// whatever came before.
function resynced(bytes, before) {
    let at = 0;
    if (before >= 0x80) while (at < 3 && at < bytes.length && (bytes[at] & 0xc0) === 0x80) at++;
    return bytes.subarray(at);
}

// The bytes of the pieces waiting to be drawn, one after another, in
// storage that is used again once they are drawn or dropped, so that a
// flood allocates nothing for each write. Positions count all the bytes
// ever added.
class Store {
    #bytes = new Uint8Array(1 << 16);
    #base = 0; // the position of #bytes[0]
    #start = 0; // those before it are no longer needed
    end = 0; // the position of the next byte

    // Copies `bytes` in; gives their position.
    add(bytes) {
        if (this.end - this.#base + bytes.length > this.#bytes.length) {
            // Those still needed move to the start, or to a larger store.
            const [from, to] = [this.#start - this.#base, this.end - this.#base];
            const need = to - from + bytes.length;
            if (need > this.#bytes.length) {
                const old = this.#bytes;
                this.#bytes = new Uint8Array(2 * need);
                this.#bytes.set(old.subarray(from, to));
            } else {
                this.#bytes.copyWithin(0, from, to);
            }
            this.#base = this.#start;
        }
        this.#bytes.set(bytes, this.end - this.#base);
        this.end += bytes.length;
        return this.end - bytes.length;
    }

    // The bytes from position `from` to `to`, until more are added.
    at(from, to) {
        return this.#bytes.subarray(from - this.#base, to - this.#base);
    }

    // The bytes before position `from` are no longer needed.
    free(from) {
        this.#start = from;
    }
}

// Where to cut the start of `sequence` (text, or bytes of UTF-8, as for
// newlinesIn) so as to drop at least `least` of it and its first `lines`
// lines (those after the cut then start a line).
/** @param {Sequence} sequence */
function cutFor(sequence, lines, least = 0, newline = /** @type {string | number} */ ("\n")) {
    let cut = Math.max(0, least);
    for (let n = 0, at = -1; n < lines; n++) {
        at = sequence.indexOf(newline, at + 1);
        if (at === -1) return sequence.length;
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
    // they are in the log, and whether they are a program's output alone
    // that nothing waits to see drawn (a flood goes on: what is laid out
    // around it can wait for the frame that ends it); and once the frame's
    // calls have been made.
    /** @type {(pieces: [string, string][], flood: boolean) => void} */
    onFrame = () => {};
    onFrameEnd = () => {};

    #log;
    #scroller; // the element that scrolls the log
    #box = null; // the element of the run now
    #begun = null; // as the run now began: the run's part before it, and the line between them
    #decoders = [];
    // The last byte of each stream's bytes dropped before they were
    // decoded, until its next bytes are: -1 when none were.
    #skipped = [-1, -1, -1];
    // Not yet drawn: {kind, text, newlines, characters}, or, from a
    // program, {kind, fd, from, to, newlines, characters}: the bytes that it
    // wrote, in the store from position `from` to `to`, not yet decoded,
    // where `characters` is the least they decode to.
    #pending = [];
    #store = new Store();
    #undrawn = 0; // characters of them (for bytes, the least)
    #undrawnLines = 0;
    #slice = null; // when the program's writes in this task began
    #frame = 0; // the frame asked for, if any
    #next = 0; // when a program's flood may be drawn next
    #stale = false; // what was drawn goes, as text given after it was dropped
    #callbacks = [];
    #pieces = []; // {node, textNode, newlines, characters} drawn, first to last
    #newlines = 0;
    #characters = 0;
    // The lines no longer held, and whether the start of the line after
    // them is gone too.
    #dropped = { lines: 0, partial: false };

    constructor(log, scroller) {
        this.#log = log;
        this.#scroller = scroller;
    }

    // A new run's text starts below what is there, after a line that says
    // how the last one ended (`told`, when there was one), on a line of its
    // own; `shown`, what a view showed last at the end of the run's text,
    // where it did.
    begin(told, shown = "") {
        this.draw();
        const atLineStart = shown === "" ? this.atLineStart : shown.endsWith("\n");
        this.#begun = { box: this.#box, note: null };
        if (told) {
            this.#add(this.#log, "ended", `${atLineStart ? "" : "\n"}[${told}]\n`);
            this.#begun.note = this.#pieces.at(-1).node;
        }
        this.#box = this.#log.appendChild(document.createElement("span"));
        this.#decoders = [null, new TextDecoder(), new TextDecoder()];
        this.#skipped = [-1, -1, -1];
    }

    // The run begun last is taken back: its text, and the line before it,
    // go, and the run's part before it is the run's part again, as though
    // it had not begun. (Once only: nothing is kept of what came before.)
    retract() {
        this.draw();
        const begun = this.#begun;
        if (begun === null) return;
        this.#begun = null;
        // (Its pieces are the last: the line before it, and those in its part.)
        const box = this.#box;
        const from = this.#pieces.findIndex(({ node }) => node === begun.note || box.contains(node));
        for (const piece of from === -1 ? [] : this.#pieces.splice(from)) {
            piece.node.remove();
            this.#newlines -= piece.newlines;
            this.#characters -= piece.characters;
        }
        this.#box.remove();
        this.#box = begun.box;
        this.#decoders = [null, new TextDecoder(), new TextDecoder()];
        this.#skipped = [-1, -1, -1];
    }

    // What the transcript no longer holds of what it was given: `lines`
    // lines, and, when `partial`, the start of the line after them.
    get dropped() {
        return { ...this.#dropped };
    }

    // What the program wrote to `fd` (1 or 2). Gives a promise when the
    // program should wait before it writes more.
    write(fd, bytes) {
        if (bytes.length !== 0) {
            const from = this.#store.add(bytes);
            this.#push({
                kind: fd === 2 ? "error" : "output",
                fd,
                from,
                to: from + bytes.length,
                newlines: newlinesIn(bytes, 10),
                characters: least(bytes.length),
            });
        }
        // (The task queued at a slice's start ends it, once the program waits.)
        if (this.#slice === null) task(() => (this.#slice = null));
        this.#slice ??= performance.now();
        return performance.now() - this.#slice < SLICE_MS ? undefined : new Promise(task);
    }

    // Text of `kind` ("output", "error", "echo", "note") to be drawn.
    queue(kind, text) {
        if (text !== "") this.#push({ kind, text, newlines: newlinesIn(text), characters: text.length });
    }

    #push(piece) {
        this.#pending.push(piece);
        this.#undrawn += piece.characters;
        this.#undrawnLines += piece.newlines;
        this.#bound();
        this.schedule();
    }

    // What the bounds would drop once drawn is dropped now, as #trim drops
    // it: whole pieces, then the start of the first one left. Of bytes not
    // yet decoded, only what is sure to go: enough of them are kept to
    // give at least the characters that stay.
    #bound() {
        while (this.#undrawn > CHARACTERS || this.#undrawnLines > LINES) {
            const first = this.#pending[0];
            const characters = this.#undrawn - CHARACTERS; // at least these can go
            const lines = this.#undrawnLines - LINES;
            let cut;
            let gone;
            let whole;
            if (first.text !== undefined) {
                cut = Math.min(cutFor(first.text, lines, characters), first.text.length);
                whole = cut === first.text.length;
                gone = whole ? first.newlines : newlinesIn(first.text.slice(0, cut));
                this.#lose(gone, first.text[cut - 1] === "\n");
                if (!whole) [first.text, first.characters] = [first.text.slice(cut), first.text.length - cut];
                this.#undrawn -= cut;
            } else {
                const bytes = this.#store.at(first.from, first.to);
                const keep = characters >= first.characters ? 0 : 3 * (first.characters - characters) + 6;
                const byLines = cutFor(bytes, lines, 0, 10);
                cut = Math.max(bytes.length - keep, byLines);
                whole = cut === bytes.length;
                gone = whole ? first.newlines : cut === byLines ? lines : newlinesIn(bytes.subarray(0, cut), 10);
                this.#lose(gone, bytes[cut - 1] === 10);
                this.#skipped[first.fd] = bytes[cut - 1];
                this.#undrawn -= first.characters;
                if (!whole) [first.from, first.characters] = [first.from + cut, least(bytes.length - cut)];
                this.#undrawn += whole ? 0 : first.characters;
            }
            if (whole) this.#pending.shift();
            else first.newlines -= gone;
            this.#undrawnLines -= gone;
            // (All that was drawn came before, and goes at the next frame.)
            this.#stale ||= this.#pieces.length !== 0;
        }
        this.#store.free(this.#pending.find((piece) => piece.text === undefined)?.from ?? this.#store.end);
    }

    // `lines` lines are no longer held; then the start of another, unless
    // what went ended a line.
    #lose(lines, endedLine) {
        this.#dropped.lines += lines;
        this.#dropped.partial = !endedLine;
    }

    // The bytes waiting to be drawn, decoded, each stream's in order; then
    // what the bounds drop of the text.
    #decode() {
        for (const piece of this.#pending) {
            if (piece.text !== undefined) continue;
            const decoder = this.#decoders[piece.fd];
            let bytes = this.#store.at(piece.from, piece.to);
            if (this.#skipped[piece.fd] !== -1) {
                decoder.decode(); // (what it held went with the bytes dropped)
                bytes = resynced(bytes, this.#skipped[piece.fd]);
                this.#skipped[piece.fd] = -1;
            }
            piece.text = decoder.decode(bytes, { stream: true });
            this.#undrawn += piece.text.length - piece.characters;
            piece.characters = piece.text.length;
        }
        this.#bound();
    }

    // Calls `then` once all that was given has been drawn.
    whenDrawn(then) {
        this.#callbacks.push(then);
        this.schedule();
    }

    schedule() {
        if (this.#frame === 0) this.#frame = requestAnimationFrame(() => this.#due());
    }

    // A frame draws what is pending; but while that is a program's output
    // alone, and nothing waits for it to be drawn, it waits for a later
    // frame, by PACE times what the last drawing took (up to EVERY ms):
    // laying out a log of LINES lines, or of a line of CHARACTERS
    // characters, takes tens of milliseconds, and each layout leaves
    // megabytes for the browser to collect, so that a flood drawn at every
    // frame took the page most of its time, and tens of megabytes more.
    #due() {
        this.#frame = 0;
        const flood = this.#callbacks.length === 0 && this.#pending.every((piece) => piece.fd !== undefined);
        if (flood && performance.now() < this.#next) this.schedule();
        else this.draw();
    }

    // The element of the run now, at the end of the log.
    get runElement() {
        return this.#box;
    }

    // Whether what is given so far ends a line (or is nothing).
    get atLineStart() {
        const piece = this.#pending.at(-1);
        if (piece !== undefined && piece.text === undefined) return this.#store.at(piece.to - 1, piece.to)[0] === 10;
        const last = piece?.text ?? this.#pieces.at(-1)?.textNode.data ?? "\n";
        return last.endsWith("\n");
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
        const from = performance.now();
        this.#decode();
        if (this.#stale) {
            for (const piece of this.#pieces) piece.node.remove();
            this.#dropped.lines += this.#newlines;
            [this.#pieces, this.#newlines, this.#characters, this.#stale] = [[], 0, 0, false];
        }
        /** @type {[string, string][]} */
        const merged = [];
        for (const { kind, text } of this.#pending) {
            if (merged.at(-1)?.[0] === kind) merged.at(-1)[1] += text;
            else merged.push([kind, text]);
        }
        this.#pending = [];
        this.#undrawn = this.#undrawnLines = 0;
        const box = this.#scroller;
        const follow = merged.length !== 0 && nearEnd(box);
        if (merged.length !== 0) {
            const fragment = document.createDocumentFragment();
            for (const [kind, text] of merged) this.#add(fragment, kind, text);
            this.#box.append(fragment);
            this.#trim();
            const flood =
                this.#callbacks.length === 0 && merged.every(([kind]) => kind === "output" || kind === "error");
            this.onFrame(merged, flood);
        }
        const callbacks = this.#callbacks;
        this.#callbacks = [];
        for (const then of callbacks) then();
        this.onFrameEnd();
        // (Last, once all that the frame changes is made: a log of a line
        // of CHARACTERS characters is laid out once.)
        if (follow) box.scrollTop = box.scrollHeight;
        if (merged.length !== 0) this.#next = performance.now() + Math.min(EVERY, PACE * (performance.now() - from));
    }

    // Appends `text` of `kind` to `parent`: the program's output as plain
    // text, the rest in an element that says what it is (the line between
    // runs, and the command that gave a run its input, hidden from screen
    // readers: the status said them).
    #add(parent, kind, text) {
        const textNode = document.createTextNode(text);
        let node = /** @type {Text | HTMLSpanElement} */ (textNode);
        if (kind !== "output") {
            const span = document.createElement("span");
            span.className = kind;
            span.append(textNode);
            if (kind === "ended" || kind === "command") span.setAttribute("aria-hidden", "true");
            node = span;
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
            const cut = cutFor(text, lines, characters);
            if (cut >= text.length) {
                first.node.remove();
                this.#pieces.shift();
                this.#newlines -= first.newlines;
                this.#characters -= first.characters;
                this.#lose(first.newlines, text.endsWith("\n"));
            } else {
                const gone = newlinesIn(text.slice(0, cut));
                this.#lose(gone, text[cut - 1] === "\n");
                first.textNode.deleteData(0, cut);
                first.newlines -= gone;
                first.characters -= cut;
                this.#newlines -= gone;
                this.#characters -= cut;
            }
        }
    }
}
