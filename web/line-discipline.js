// What a terminal in its usual line mode does with the keys typed, apart
// from any screen or program: characters are echoed and collected into a
// line, Backspace takes back the last one, Ctrl-U the whole line, Enter
// hands the line with its newline to the reader, and Ctrl-D hands over
// what is typed without a newline: at the start of a line, nothing, which
// the reader takes for the end of input. Ctrl-C asks to stop the program.
// A reader gets at most one line a read, as from a terminal.
//
// Relies on: nothing but the language; text goes to the reader as UTF-8.

const encoder = new TextEncoder();
const ERASE = "\b \b"; // back one column, a blank over it, and back again
// The escape sequences that arrows, function keys and the like send.
const ESCAPES = /\x1b(\[[0-9;?]*[ -/]*[@-~]|O.)?/g;

export class LineDiscipline {
    #line = ""; // being typed
    #ready = []; // lines handed over and not yet read, as bytes; an empty one is an end of input

    // Takes what the keyboard sent (one key, or a pasted block); gives what
    // the screen should show, and whether Ctrl-C was pressed.
    type(data) {
        let echo = "";
        let interrupt = false;
        for (const c of data.replace(ESCAPES, "")) {
            if (c === "\r" || c === "\n") {
                this.#ready.push(encoder.encode(this.#line + "\n"));
                this.#line = "";
                echo += "\r\n";
            } else if (c === "\x04") { // Ctrl-D
                this.#ready.push(encoder.encode(this.#line));
                this.#line = "";
            } else if (c === "\x7f" || c === "\b") {
                if (this.#line !== "") {
                    this.#line = [...this.#line].slice(0, -1).join("");
                    echo += ERASE;
                }
            } else if (c === "\x15") { // Ctrl-U
                echo += ERASE.repeat([...this.#line].length);
                this.#line = "";
            } else if (c === "\x03") { // Ctrl-C
                echo += "^C";
                interrupt = true;
                break;
            } else if (c === "\t" || c >= " ") {
                this.#line += c;
                echo += c;
            }
            // Other control keys are not text: they are dropped.
        }
        return { echo, interrupt };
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
            return line;
        }
        this.#ready[0] = line.subarray(most);
        return line.subarray(0, most);
    }
}
