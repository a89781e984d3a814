// The runs of the page's console, one at a time, each from its start to
// how it ended: the one owner of the run now. A run starts from a button,
// from the address (a dialogue's link is typed again, an entry as each read
// waits for one) or with a file as its input; a new run stops the one
// before, which shows nothing more. The status line says that a run
// started and how it ended, once its last words are on screen (and so a
// screen reader hears it after them).
//
// Relies on: run.js for a run, programs.js for the programs, a console
// (console.js) to show a run and take its keys, a status line
// (status.js), fragment.js and, for a dialogue's link, link.js; quote.js
// to name a file.
import { holdsMore, named } from "./fragment.js";
import { program } from "./programs.js";
import { quoted } from "./quote.js";
import { Run } from "./run.js";
import { size } from "./status.js";

export class Session {
    /** @type {Run | null} */
    run = null; // the run now, or the last one
    // Told as a run starts, with its address, and whether a view that
    // stopped following its program started it (it keeps the view open).
    /** @type {(run: Run, address: string, fromView: boolean) => void} */
    onStart = () => {};
    // Told of the console's state: "running", "reading" (a read waits for
    // the person to type, and all that the run wrote is on screen),
    // "ended", or "lent" (a view has it, and no run goes on).
    /** @type {(state: "running" | "reading" | "ended" | "lent") => void} */
    onState = () => {};
    // Told when a link asks for the view of the program (view.js) at a
    // step, or for an exercise (at the step null): (name, entries, step,
    // exercise); gives true when the view takes it, and no run starts.
    /** @type {(name: string, entries: import("./entries.js").Entry[], at: number | null, exercise?: object) => boolean} */
    onView = () => false;

    #terminal;
    #status;
    #names; // the programs
    #replay = []; // the entries of a dialogue given again, not yet typed
    #opening = 0; // the open() called last
    #lent = null; // the run stopped as the console was lent to a view
    #refused = null; // the run started in place of a link refused: its end leaves the refusal's words

    /**
     * @param {import("./console.js").Console} terminal
     * @param {import("./status.js").Status} status
     * @param {string[]} names
     */
    constructor(terminal, status, names) {
        this.#terminal = terminal;
        this.#status = status;
        this.#names = names;
    }

    // Starts `name`. The `entries` of a dialogue given again are typed as its
    // reads wait for them;
    // `input`, when given, is read in place of the keys (a FileInput, with
    // the `file` it reads); `address` goes into the address bar; `after`,
    // when given, is the line between the runs, in place of the last
    // run's summary; `fromView`, that a view started it (onStart), and
    // `said`, what the status then says.
    start(
        name,
        {
            entries = [],
            input = null,
            file = null,
            address = `#${name}`,
            after = null,
            fromView = false,
            said = null,
        } = {},
    ) {
        const last = this.run;
        this.#lent = this.#refused = null;
        last?.stop();
        this.#replay = [...entries];
        const run = new Run(
            name,
            {
                // (A run that another has replaced shows nothing more.)
                write: (fd, bytes) => (this.run === run ? this.#terminal.write(fd, bytes) : undefined),
                sent: (line, key) => this.run === run && this.#terminal.echo(line, key),
                waits: () => this.run === run && this.#waits(run),
                resumes: () => {
                    performance.mark("input");
                    this.onState("running");
                },
            },
            input,
        );
        this.run = run;
        this.onStart(run, address, fromView);
        this.onState("running");
        const shown = input && quoted(file.name, false, 60);
        this.#terminal.attach(run, { after: after ?? last?.summary, command: input && `${name} < ${shown}` });
        this.#status.say(said ?? (input ? `${name} is reading ${shown}.` : `${name} is running.`));
        const progress =
            input &&
            setInterval(() => {
                if (this.run === run)
                    this.#status.show(
                        `${name} is reading ${shown}: ${size(input.given)} of ${size(input.size)} given.`,
                    );
            }, 250);
        this.#ended(
            run,
            run.start(program(name)).finally(() => clearInterval(progress)),
        );
        return run;
    }

    // The console is lent to a view that follows the program (view.js):
    // the run now stops, and shows and tells nothing more; gives it. The
    // next `start` takes the console back.
    lend() {
        const run = this.run;
        this.#lent = run;
        this.#replay = [];
        run?.stop();
        this.onState("lent");
        return run;
    }

    // Starts the last run's program again, below what it showed.
    again() {
        return this.start(this.run.name);
    }

    // Starts what the address's fragment `hash` (location.hash, as it was
    // when it changed) asks for: a program, and the input to type again.
    // One that cannot be read starts the program as the page opens, and
    // says what was wrong, which stays said until another run starts (its
    // program's end shows in the console). The last fragment wins: an
    // open() overtaken, while it reads its fragment, by a later one or by
    // a run started, does nothing.
    async open(hash) {
        const name = named(hash);
        if (!holdsMore(hash) && (name === "" || this.#names.includes(name))) {
            return this.start(this.#names.includes(name) ? name : this.#names[0]);
        }
        const mine = ++this.#opening;
        const last = this.run;
        // (A fragment set while this one is read changes the address at
        // once, and calls open() only later.)
        const overtaken = () => mine !== this.#opening || this.run !== last || location.hash !== hash;
        let asked;
        try {
            const { parse } = await import("./link.js");
            asked = await parse(hash, this.#names);
        } catch (error) {
            if (overtaken()) return null;
            this.#refused = this.start(this.#names.includes(this.run?.name) ? this.run.name : this.#names[0]);
            this.#status.say(`This link could not be read: ${error.message}. Nothing of it was typed.`);
            return null;
        }
        if (overtaken()) return null;
        const program = asked.program ?? this.#names[0];
        if (asked.exercise !== undefined && this.onView(program, asked.entries, null, asked.exercise)) return null;
        if (asked.view !== undefined && this.onView(program, asked.entries, asked.view)) return null;
        return this.start(program, {
            entries: asked.entries,
            address: asked.entries.length === 0 ? `#${program}` : hash,
        });
    }

    // The fragment that gives the run's dialogue again; null, with what it
    // holds said, when its input cannot be shared.
    async link() {
        const run = this.run;
        if (run === null) return null;
        if (!run.typed.whole) {
            this.#status.say(
                run.file
                    ? "A file given as input cannot be shared as a link."
                    : "This run's input is too long to share as a link.",
            );
            return null;
        }
        const { link } = await import("./link.js");
        return link(run.name, run.typed.entries);
    }

    // A read waits: the next entry given again is typed, where there is one;
    // otherwise the person types, once the screen shows all that the
    // program wrote.
    #waits(run) {
        if (this.#replay.length !== 0) return run.type(this.#replay.shift());
        this.#terminal.whenDrawn(() => {
            if (this.run !== run || !run.waiting) return;
            performance.mark("prompt"); // User Timing, for whoever measures the page
            this.onState("reading");
        });
    }

    async #ended(run, ending) {
        await ending;
        if (this.run !== run || this.#lent === run) return; // another run (or a view) took its place
        performance.mark("end");
        this.#terminal.detach();
        this.#terminal.whenDrawn(() => {
            if (this.run !== run) return;
            this.onState("ended");
            // (A link's refusal stays until the person acts: the end shows in the console.)
            if (this.#refused !== run) this.#status.say(`${run.summary}.`);
        });
    }
}
