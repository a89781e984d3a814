// What a terminal in its usual line mode does with the keys typed, apart
// from any screen or program: characters are echoed and collected into a
// line, Backspace takes back the last one, Ctrl-U the whole line, Enter
// hands the line with its newline to the reader, and Ctrl-D hands over
// what is typed without a newline: at the start of a line, nothing, which
// the reader takes for the end of input. Ctrl-C asks to stop the program.
// A reader gets at most one line a read, as from a terminal. What is typed
// and not yet read is kept up to a bound, as a terminal's input queue is:
// a character that would go beyond it is refused, and counted, for the
// screen to say so; Enter, Ctrl-D, Ctrl-C and the editing keys still act.
//
// Relies on: nothing but the language; text goes to the reader as UTF-8.

const encoder = new TextEncoder();
const ERASE = "\b \b"; // back one column, a blank over it, and back again
// The escape sequences that arrows, function keys and the like send.
const ESCAPES = /\x1b(\[[0-9;?]*[ -/]*[@-~]|O.)?/g;

// The UTF-8 bytes of one character.
const size = (c) => (c < "\x80" ? 1 : c < "\u0800" ? 2 : c.length === 2 ? 4 : 3);

export class LineDiscipline {
    #line = ""; // being typed
    #ready = []; // lines handed over and not yet read, as bytes; an empty one is an end of input
    #bound; // bytes of the line and of the lines not yet read, at most
    #kept = 0; // bytes of them now

    constructor(bound = 1 << 16) {
        this.#bound = bound;
    }

    // Takes what the keyboard sent (one key, or a pasted block); gives what
    // the screen should show, whether Ctrl-C was pressed, and how many
    // characters were refused, as beyond the bound.
    type(data) {
        let echo = "";
        let interrupt = false;
        let refused = 0;
        for (const c of data.replace(ESCAPES, "")) {
            if (c === "\r" || c === "\n") {
                if (this.#kept === this.#bound) {
                    refused++;
                    continue;
                }
                this.#hand("\n");
                echo += "\r\n";
            } else if (c === "\x04") { // Ctrl-D
                this.#hand("");
            } else if (c === "\x7f" || c === "\b") {
                if (this.#line !== "") {
                    const [last] = this.#line.match(/.$/su);
                    this.#line = this.#line.slice(0, -last.length);
                    this.#kept -= size(last);
                    echo += ERASE;
                }
            } else if (c === "\x15") { // Ctrl-U
                echo += ERASE.repeat([...this.#line].length);
                this.#kept -= encoder.encode(this.#line).length;
                this.#line = "";
            } else if (c === "\x03") { // Ctrl-C
                echo += "^C";
                interrupt = true;
                break;
            } else if (c === "\t" || c >= " ") {
                // (A newline still fits after the last character taken.)
                if (this.#kept + size(c) >= this.#bound) {
                    refused++;
                    continue;
                }
                this.#line += c;
                this.#kept += size(c);
                echo += c;
            }
            // Other control keys are not text: they are dropped.
        }
        return { echo, interrupt, refused };
    }

    // Hands the line over, with `end` after it.
    #hand(end) {
        this.#ready.push(encoder.encode(this.#line + end));
        this.#kept += end.length;
        this.#line = "";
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
