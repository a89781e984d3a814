// One run of a program, apart from any page: its standard input as the
// line discipline hands it over, its standard output as the record keeps
// it, the two calls that wasi.js makes, and stopping it.
//
// Relies on: wasi.js to run the program, line-discipline.js for what a
// read gets, output-record.js for what is kept of the output.
import { LineDiscipline } from "./line-discipline.js";
import { OutputRecord } from "./output-record.js";
import { run } from "./wasi.js";

export class Run {
    discipline = new LineDiscipline();
    stdout = new OutputRecord();
    ended = false;
    #controller = new AbortController();
    #waiting = null; // resumes the read that waits for a line

    // `screen.write(fd, bytes)` shows what the program writes, and gives a
    // promise when it should wait before it writes more; `screen.waits()`
    // is told each time a read waits for the person to type.
    constructor(name, screen) {
        this.name = name;
        this.screen = screen;
    }

    // Runs `module` (or the promise of one) to its end. Settles with the
    // exit status, or with null when stopped.
    async start(module) {
        const io = {
            read: (most) => {
                const now = this.discipline.read(most);
                if (now !== null) return now;
                return new Promise((resolve) => {
                    this.#waiting = () => resolve(this.discipline.read(most));
                    this.screen.waits();
                });
            },
            write: (fd, bytes) => {
                if (fd === 1) this.stdout.add(bytes);
                return this.screen.write(fd, bytes);
            },
        };
        try {
            return await run(await module, io, this.#controller.signal);
        } finally {
            this.ended = true;
            this.#waiting = null;
        }
    }

    // Whether a read waits for the person to type.
    get waiting() {
        return this.#waiting !== null;
    }

    // To be called once something was handed over to the discipline: the
    // read that waits for it goes on. Gives whether one did.
    handed() {
        if (this.#waiting === null || !this.discipline.ready) return false;
        const resume = this.#waiting;
        this.#waiting = null;
        resume();
        return true;
    }

    // Ctrl-C: the program stops where it is, in a read or a write, or
    // before it begins.
    stop() {
        this.#controller.abort();
    }
}
