// One run of a program, apart from any page. Its standard input is the
// lines typed, as the line discipline hands them over, or the bytes of a
// file as they are; its standard output is kept as the record keeps it.
// The keys' calls are the run's: each edits the line or hands it over,
// and resumes a read that waits for it. The run keeps what it was given
// (up to a bound), for a link that gives it again, and how it ended.
//
// Relies on: wasi.js to run the program, line-discipline.js for what a
// read gets of the lines typed, output-record.js for what is kept of the
// output, link.js for how much of the input is kept.
import { LineDiscipline } from "./line-discipline.js";
import { GIVEN, stepBytes } from "./link.js";
import { OutputRecord } from "./output-record.js";
import { run } from "./wasi.js";

const encoder = new TextEncoder();

export class Run {
    stdout = new OutputRecord();
    // How it ended, once it has: { status } (its exit status), { stopped:
    // true } or { failed: message } (it could not run).
    outcome = null;
    // The steps given, in order, each a line's text and the key that
    // handed it over: "\n" (Enter), "\x04" (Ctrl-D) or "\x03" (Ctrl-C,
    // the last); `whole` is false once they went beyond GIVEN, or the
    // input was a file.
    given = { steps: [], bytes: 0, whole: true };
    #discipline = new LineDiscipline();
    file; // the input, when it is a file (as file-input.js reads it); null for the keys
    #controller = new AbortController();
    #waiting = null; // resumes the read that waits for a line

    // `screen.write(fd, bytes)` shows what the program writes, and gives a
    // promise when it should wait before it writes more; `screen.waits()`
    // is told each time a read waits for the person to type, and
    // `screen.resumes()` each time such a read goes on. `file`, when
    // given, is read in place of the lines typed (as file-input.js reads).
    constructor(name, screen, file = null) {
        this.name = name;
        this.screen = screen;
        this.file = file;
        if (file) this.given.whole = false;
    }

    // Runs `module` (or the promise of one) to its end, and gives how it
    // ended. An error is written to standard error, as a console would.
    async start(module) {
        const io = {
            read: (most) => {
                if (this.file) return this.file.read(most);
                const now = this.#discipline.read(most);
                if (now !== null) return now;
                return new Promise((resolve) => {
                    this.#waiting = () => resolve(this.#discipline.read(most));
                    this.screen.waits();
                });
            },
            write: (fd, bytes) => {
                if (fd === 1) this.stdout.add(bytes);
                return this.screen.write(fd, bytes);
            },
        };
        let outcome;
        try {
            const status = await run(await module, io, this.#controller.signal);
            outcome = status === null ? { stopped: true } : { status };
        } catch (error) {
            this.screen.write(2, encoder.encode(`${this.name}: ${error.message}\n`));
            outcome = { failed: error.message };
        }
        this.#waiting = null;
        this.outcome = outcome;
        return outcome;
    }

    get ended() {
        return this.outcome !== null;
    }

    // Whether the keys give the input: the run goes on, and reads no file.
    get typing() {
        return !this.ended && !this.file;
    }

    // How it ended, in words; while it runs, what stopping it would be.
    get told() {
        const outcome = this.outcome ?? {};
        return outcome.failed !== undefined ? `${this.name} could not run`
            : outcome.status !== undefined ? `${this.name} ended with exit status ${outcome.status}`
                : `${this.name} was stopped${outcome.stopped ? " by Ctrl-C" : ""}`;
    }

    // Whether a read waits for the person to type.
    get waiting() {
        return this.#waiting !== null;
    }

    // The bytes of input kept now: the line being typed and those not yet read.
    get kept() {
        return this.#discipline.kept;
    }

    // The line being typed is now `value`: as LineDiscipline.edit.
    edit(value) {
        return this.typing ? this.#discipline.edit(value) : { value: "", caret: 0, refused: 0 };
    }

    // Enter: the line goes with its newline, and is given; null when the
    // input is full (or the keys give no input).
    enter() {
        const line = this.typing ? this.#discipline.enter() : null;
        if (line !== null) this.#handed(line, "\n");
        return line;
    }

    // Ctrl-D: what is typed goes without a newline (at an empty line, the
    // end of input), and is given; null when the keys give no input.
    end() {
        if (!this.typing) return null;
        const line = this.#discipline.end();
        this.#handed(line, "\x04");
        return line;
    }

    // Ctrl-U: the line is taken back.
    clear() {
        this.#discipline.clear();
    }

    // Ctrl-C: the line being typed is dropped, and the program stops where
    // it is, in a read or a write, or before it begins.
    interrupt() {
        if (this.typing) this.#keep(this.#discipline.typed, "\x03");
        this.#discipline.clear();
        this.stop();
    }

    // Stops the program, as another takes its place.
    stop() {
        this.#controller.abort();
    }

    #handed(line, key) {
        this.#keep(line, key);
        if (this.#waiting === null || !this.#discipline.ready) return;
        const resume = this.#waiting;
        this.#waiting = null;
        resume();
        this.screen.resumes();
    }

    #keep(line, key) {
        const given = this.given;
        const step = line + key;
        given.bytes += stepBytes(step);
        if (given.bytes > GIVEN) given.whole = false;
        else given.steps.push(step);
    }
}
