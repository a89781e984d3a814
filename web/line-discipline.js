// What a console in its usual line mode does with a line being typed,
// apart from any screen or program: the text field edits the line, and
// this decides what a read gets. Enter hands the line with its newline to
// the reader, and Ctrl-D hands over what is typed without a newline: at
// an empty line, nothing, which the reader takes for the end of input. A
// reader gets at most one line a read, as from a terminal. What is typed
// and not yet read is kept up to a bound, counted in the UTF-8 bytes that
// the reader gets, as a terminal's input queue is: text that would go
// beyond it is refused, and counted, for the screen to say so.
//
// Relies on: nothing but the language; text goes to the reader as UTF-8.

// The bytes kept of what is typed and not yet read, unless told otherwise.
export const BOUND = 1 << 16;

const encoder = new TextEncoder();

// The UTF-8 bytes of one character (a code point).
const size = (c) => (c < "\x80" ? 1 : c < "\u0800" ? 2 : c.length === 2 ? 4 : 3);

// The UTF-8 bytes that `text` is, as TextEncoder writes it (a surrogate
// without its pair as U+FFFD's three), counted without writing them: a
// paste of many lines counts each of them a few times.
export function bytes(text) {
    let count = 0;
    for (let i = 0; i < text.length; i++) {
        const unit = text.charCodeAt(i);
        if (unit < 0x80) count += 1;
        else if (unit < 0x800) count += 2;
        else if (unit >= 0xd800 && unit < 0xdc00 && (text.charCodeAt(i + 1) & 0xfc00) === 0xdc00) {
            count += 4;
            i++;
        } else count += 3;
    }
    return count;
}
// Whether the UTF-16 unit at `at` is the first or the last of a pair (none
// is, outside the text).
const high = (text, at) => /[\uD800-\uDBFF]/.test(text[at]);
const low = (text, at) => /[\uDC00-\uDFFF]/.test(text[at]);

// How many UTF-16 units `before` and `after` share at their start, and
// how many at their end after those, neither inside a character: what
// lies between is what an edit took out of `before` and put into `after`.
export function sharedEnds(before, after) {
    const most = Math.min(before.length, after.length);
    let start = 0;
    while (start < most && before[start] === after[start]) start++;
    if (high(after, start - 1)) start--; // not inside a character
    let end = 0;
    while (end < most - start && before.at(-1 - end) === after.at(-1 - end)) end++;
    if (low(after, after.length - end)) end--;
    return [start, end];
}

/**
 * What an edit of the line kept: the line, where the caret goes, and how
 * many characters were refused.
 * @typedef {{ value: string, caret: number, refused: number }} Edit
 */
// The edit of keys that give no input: nothing kept, nothing refused.
/** @type {Readonly<Edit>} */
export const NOTHING = Object.freeze({ value: "", caret: 0, refused: 0 });

export class LineDiscipline {
    #line = ""; // being typed: the text field's text
    #ready = []; // lines handed over and not yet read, as bytes; an empty one is an end of input
    #bound; // bytes of the line and of the lines not yet read, at most
    #kept = 0; // bytes of them now

    constructor(bound = BOUND) {
        this.#bound = bound;
    }

    // The line being typed is now `value`. Of the text that went in since
    // the last call (what lies between the part that stayed at its start
    // and the part that stayed at its end), the characters from the first
    // that would not fit are refused: a newline still fits after the last
    // one taken. Gives the line as kept, where the caret goes (after what
    // went in), and how many characters were refused.
    edit(value) {
        const before = this.#line;
        const [start, end] = sharedEnds(before, value);
        const head = value.slice(0, start);
        const tail = value.slice(value.length - end);
        let room = this.#bound - 1 - (this.#kept - bytes(before)) - bytes(head) - bytes(tail);
        let taken = "";
        let refused = 0;
        for (const c of value.slice(start, value.length - end)) {
            if (refused === 0 && size(c) <= room) {
                taken += c;
                room -= size(c);
            } else {
                refused++;
            }
        }
        this.#set(head + taken + tail);
        return { value: this.#line, caret: head.length + taken.length, refused };
    }

    // Enter: hands the line over with its newline, and gives it; null when
    // the bound is full, even for the newline.
    enter() {
        if (this.#kept === this.#bound) return null;
        return this.#hand("\n");
    }

    // Ctrl-D: hands over what is typed, without a newline, and gives it;
    // at an empty line, the end of input.
    end() {
        return this.#hand("");
    }

    // Ctrl-U: the line is taken back.
    clear() {
        this.#set("");
    }

    #set(line) {
        this.#kept += bytes(line) - bytes(this.#line);
        this.#line = line;
    }

    #hand(end) {
        const line = this.#line;
        this.#ready.push(encoder.encode(line + end));
        this.#kept += end.length;
        this.#line = "";
        return line;
    }

    // The line being typed, not yet handed over.
    get typed() {
        return this.#line;
    }

    // The bytes kept now: the line being typed and those not yet read.
    get kept() {
        return this.#kept;
    }

    // Whether a read would get something now (a line, or an end of input).
    get ready() {
        return this.#ready.length !== 0;
    }

    // Up to `most` bytes of the first line handed over; an empty array at an
    // end of input; null when nothing has been handed over.
    read(most) {
        const line = this.#ready[0];
        if (line === undefined) return null;
        if (line.length <= most) {
            this.#ready.shift();
            this.#kept -= line.length;
            return line;
        }
        this.#ready[0] = line.subarray(most);
        this.#kept -= most;
        return line.subarray(0, most);
    }
}
