// One run of a program, apart from any page. Its standard input is the
// lines typed, as the line discipline hands them over, or the bytes of a
// file as they are; its standard output is kept as the record keeps it.
// The keys' calls are the run's: each edits the line or hands it over,
// and resumes a read that waits for it; an entry of a dialogue given again
// is typed through the same calls. The run keeps the entries typed (up to
// their bound), for a link that gives them again, and how it ended.
//
// Relies on: wasi.js to run the program, line-discipline.js for what a
// read gets of the lines typed, output-record.js for what is kept of the
// output, entries.js for the entries and their record.
import { END, ENTER, EntryRecord, INTERRUPT, entry, keyOf, textOf } from "./entries.js";
import { LineDiscipline, NOTHING } from "./line-discipline.js";
import { OutputRecord } from "./output-record.js";
import { run } from "./wasi.js";

/**
 * What a run is shown on, and tells: `write(fd, bytes)` shows what the
 * program writes, and gives a promise when it should wait before it
 * writes more; `sent(line, key)` is told of each line handed over, to
 * echo it; `waits()` each time a read waits for the person to type, and
 * `resumes()` each time such a read goes on.
 * @typedef {object} Screen
 * @property {(fd: number, bytes: Uint8Array) => Promise<unknown> | undefined} write
 * @property {(line: string, key: string) => void} sent
 * @property {() => void} waits
 * @property {() => void} resumes
 */

const encoder = new TextEncoder();

export class Run {
    stdout = new OutputRecord();
    // How it ended, once it has: { status } (its exit status), { stopped:
    // true } or { failed: message, loaded } (it could not run, or, where
    // `loaded` is false, its program could not be had).
    outcome = null;
    // The entries typed, in order (entries.js), while they are all of the input.
    typed = new EntryRecord();
    #discipline = new LineDiscipline();
    file; // the input, when it is a file (as file-input.js reads it); null for the keys
    #controller = new AbortController();
    #waiting = null; // resumes the read that waits for a line

    // `screen` shows the run (Screen, below). `file`, when given, is read in
    // place of the lines typed (as file-input.js reads).
    /**
     * @param {string} name
     * @param {Screen} screen
     * @param {import("./file-input.js").FileInput | null} file
     */
    constructor(name, screen, file = null) {
        this.name = name;
        this.screen = screen;
        this.file = file;
        if (file) this.typed.cut();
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
        let loaded = false;
        try {
            const compiled = await module;
            loaded = true;
            const status = await run(compiled, io, this.#controller.signal);
            outcome = status === null ? { stopped: true } : { status };
        } catch (error) {
            this.screen.write(2, encoder.encode(`${this.name}: ${error.message}\n`));
            outcome = { failed: error.message, loaded };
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
    get summary() {
        const outcome = this.outcome ?? {};
        return outcome.failed !== undefined
            ? `${this.name} could not ${outcome.loaded ? "run" : "be loaded; pick it again to try once more"}`
            : outcome.status !== undefined
              ? `${this.name} ended with exit status ${outcome.status}`
              : `${this.name} was stopped${outcome.stopped ? " by Ctrl-C" : ""}`;
    }

    // Whether a read waits for the person to type.
    get waiting() {
        return this.#waiting !== null;
    }

    // The bytes of input held now: the line being typed and those not yet read.
    get unread() {
        return this.#discipline.kept;
    }

    // The line being typed is now `value`: as LineDiscipline.edit.
    edit(value) {
        return this.typing ? this.#discipline.edit(value) : NOTHING;
    }

    // Enter: the line goes with its newline, and is given; null when the
    // input is full (or the keys give no input).
    enter() {
        const line = this.typing ? this.#discipline.enter() : null;
        if (line !== null) this.#send(line, ENTER);
        return line;
    }

    // Ctrl-D: what is typed goes without a newline (at an empty line, the
    // end of input), and is given; null when the keys give no input.
    end() {
        if (!this.typing) return null;
        const line = this.#discipline.end();
        this.#send(line, END);
        return line;
    }

    // Ctrl-C: the line being typed is dropped (and shown, with the key),
    // and the program stops where it is, in a read or a write, or before
    // it begins.
    interrupt() {
        const line = this.typing ? this.#discipline.typed : "";
        if (this.typing) {
            this.#discipline.clear();
            this.#record(line, INTERRUPT);
        }
        if (!this.ended) this.screen.sent(line, INTERRUPT);
        this.stop();
    }

    // Types an entry of a dialogue given again: its text, then its key.
    type(given) {
        this.edit(textOf(given));
        ({ [ENTER]: () => this.enter(), [END]: () => this.end(), [INTERRUPT]: () => this.interrupt() })[keyOf(given)]();
    }

    // Stops the program, as another takes its place.
    stop() {
        this.#controller.abort();
    }

    // A line handed over: kept, echoed, and given to the read that waits.
    #send(line, key) {
        this.#record(line, key);
        this.screen.sent(line, key);
        if (this.#waiting === null || !this.#discipline.ready) return;
        const resume = this.#waiting;
        this.#waiting = null;
        resume();
        this.screen.resumes();
    }

    #record(line, key) {
        this.typed.add(entry(line, key));
    }
}
