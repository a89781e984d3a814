// Follows a textbook program (textbook/NAME.c, as web/textbook builds it
// into programs/textbook/NAME.wasm) statement by statement, for the view
// that shows the program beside its dialogue: the line about to run,
// whether the program waits for input, and what its variables hold, read
// from the program's memory. Nothing here knows what a program does: the
// program tells its lines and where its variables live as it runs.
//
//   const tracer = await Tracer.start(module, "3\n");
//   tracer.state              // where it is paused: see State below
//   await tracer.step()       // one statement on
//   await tracer.back()       // one statement back
//   await tracer.continue()   // on until it waits for input, or ends
//   await tracer.restart()    // back to its first statement
//   await tracer.give("7\n")  // more input, as typed: a line with its newline
//   await tracer.end()        // the end of input (Ctrl-D on an empty line)
//   await tracer.to(12)       // to the pause 12, back or on (on: stopping where it waits)
//   tracer.steps              // what each step reached so far did: see Step below
//
// Each call gives the state once the program has paused again. Calls made
// before the last one has settled wait for it. A run is decided by its
// input, so going back is a new run from the start with the same input,
// to the pause before: no state is kept but the one shown. What each
// step did is kept (a few numbers, and the values it changed), for every
// step that a run has reached with this input. The input is the same bytes
// as the console program's reads get, in the same order.
//
// A State holds:
//   step       the pause's number: 1 before the first statement, one more
//              before each statement after it, and one more at the end
//   line       the line (1-based, in the file shown) about to run, or
//              where the program stopped at an array's end; null once it
//              has ended
//   waiting    true while a read waits for input that has not been given
//   ended      true once the program has ended, by itself or at an
//              array's end
//   status     the exit status once it has ended by itself, else null
//   beyond     null, or { name, index, size, filled } when the input
//              needs more room than the textbook program gave it, and the
//              program was stopped there: about to use element `index` of
//              the array `name`, which has `size` elements; or, `filled`
//              true, a read on `line` had stored `index` characters in
//              `name`, all it has room for beside the zero byte after
//              them, and the line typed goes on
//   test       null, or { line, text, held, reads } for the last test of an
//              if, a for or a while that the step to this pause made: its
//              line, its text as the file has it, whether it held, and the
//              array slots that it reads (as `reads`)
//   reads      [{ name, index }] for each array slot that the line about to
//              run reads, as the program's build tells: the array `name`,
//              at `index`, the name of a variable or a number
//   variables  [{ name, type, value }] for each variable declared so far,
//              in the order of their declarations: an int or a char as a
//              number, an array as an array of them, a char array as its
//              bytes (0 to 255); what has never been given a value is null
//   output     the bytes written to standard output so far (Uint8Array)
//
// As a type, for the modules that take it:
//
/**
 * @typedef {object} State
 * @property {number} step
 * @property {number | null} line
 * @property {boolean} waiting
 * @property {boolean} ended
 * @property {number | null} status
 * @property {{ name: string, index: number, size: number, filled: boolean } | null} beyond
 * @property {{ line: number, text: string, held: boolean, reads: Read[] } | null} test
 * @property {Read[]} reads
 * @property {{ name: string, type: string, value: number | null | (number | null)[] }[]} variables
 * @property {Uint8Array} output
 */
/** @typedef {{ name: string, index: string }} Read */
//
// A Step, of `steps` (steps[n - 1] for the pause n), holds what the
// statement before that pause did, as the pause found it:
//   line       the line about to run at the pause (null once ended)
//   written    how many bytes of output had been written by then
//   changed    [{ name, index, value }] for each value that the statement
//              before the pause gave a variable or, `index` a number, an
//              array's element (index null: a scalar); a variable that
//              comes into scope with a value (int count = 5) is one; its
//              first value once given, never null
/**
 * @typedef {object} Step
 * @property {number | null} line
 * @property {number} written
 * @property {{ name: string, index: number | null, value: number }[]} changed
 */
//
// Relies on: wasi.js to run the program, whose writes this takes at once
// (the build makes no write able to wait); the program's imports from the
// build (web/textbook/CMakeLists.txt): "textbook" line, variable, test
// and beyond (trace.c), and the calls that binaryen's --instrument-memory puts
// before each load and store ("env"), which tell which bytes of a
// variable the program has written.

import { run } from "./wasi.js";

const encoder = new TextEncoder();
const decoder = new TextDecoder();

// How a variable's elements are read: C's type, without its array size.
const ELEMENTS = {
    int: { size: 4, get: (view, at) => view.getInt32(at, true) },
    char: { size: 1, get: (view, at) => view.getInt8(at) },
};

// What binaryen's --instrument-memory calls before each load and store:
// the address (given back, unchanged), then the value (the same).
const same = (id, value) => value;
const hooks = (stored) => ({
    load_ptr: (id, bytes, offset, address) => address,
    load_val_i32: same,
    load_val_i64: same,
    load_val_f32: same,
    load_val_f64: same,
    store_ptr: (id, bytes, offset, address) => {
        stored((address + offset) >>> 0, bytes);
        return address;
    },
    store_val_i32: same,
    store_val_i64: same,
    store_val_f32: same,
    store_val_f64: same,
});

// Element `i` of a variable as a pause held it (#hold): a number (a char
// array's as a byte, 0 to 255), or null where it was never given one.
function elementOf({ bytes, written, element, count }, i) {
    const at = i * element.size;
    if (!written.subarray(at, at + element.size).every((byte) => byte === 1)) return null;
    const value = element.get(new DataView(bytes.buffer), at);
    return count !== null && element.size === 1 ? value & 0xff : value;
}

// What changed from the variables held at one pause (`was`) to those held
// at the next (`now`), as a Step's `changed` has it: an element whose
// bytes, or whether they were given, differ.
function changes(was, now) {
    const changed = [];
    for (const variable of now) {
        const before = was.find((held) => held.name === variable.name && held.address === variable.address);
        const { name, count, element, bytes, written } = variable;
        for (let i = 0; i < (count ?? 1); i++) {
            const [from, to] = [i * element.size, (i + 1) * element.size];
            let same = before !== undefined;
            for (let at = from; same && at < to; at++) {
                same = bytes[at] === before.bytes[at] && written[at] === before.written[at];
            }
            const value = same ? null : elementOf(variable, i);
            if (value !== null) changed.push({ name, index: count === null ? null : i, value });
        }
    }
    return changed;
}

// One run of the program, from its start to the pause `target` (and on,
// as it is told). `stops(state)` is told each time the run pauses at the
// target, waits for input, or ends; `failed(error)` if it cannot go on.
class Pass {
    #tracer;
    #memory = null;
    #controller = new AbortController();
    #steps = 0; // pauses reached
    #line = null;
    #variables = []; // { name, type, address, size, element, count, written }
    #output = new Uint8Array(1024); // the bytes written, the first #written of them
    #written = 0;
    #read = 0; // bytes of the input read
    #go = null; // resumes the program from its pause
    #reading = null; // the read that waits: { most, give }
    #held = []; // the variables' bytes as the last pause found them
    #testing = null; // the last test since the last pause
    #tested = null; // the last test of the step to the last pause
    // The slots that each line reads, and those that its test reads, as
    // the program told: line to [Read].
    /** @type {Map<number, Read[]>} */
    #reads = new Map();
    /** @type {Map<number, Read[]>} */
    #testReads = new Map();

    // Set by the tracer: told when the pass stops, or fails.
    /** @type {(state: State) => void} */
    stops = () => {};
    /** @type {(error: Error) => void} */
    failed = () => {};

    constructor(tracer, target) {
        this.#tracer = tracer;
        this.target = target; // the pause to stop at
        this.ended = false;
        this.waiting = false;
    }

    start(module) {
        const io = {
            read: (most) => this.#take(most),
            write: (fd, bytes) => {
                if (fd === 1) this.#write(bytes);
            },
            memory: (memory) => (this.#memory = memory),
            imports: {
                textbook: {
                    line: (line) => this.#pause(line),
                    variable: (name, type, address, size, initialized) =>
                        this.#declare(this.#string(name), this.#string(type), address, size, initialized),
                    test: (line, text, held) => {
                        const reads = this.#testReads.get(line) ?? [];
                        this.#testing = { line, text: this.#string(text), held: held !== 0, reads };
                    },
                    reads: (line, array, index, tested) => {
                        const read = { name: this.#string(array), index: this.#string(index) };
                        for (const kept of tested ? [this.#reads, this.#testReads] : [this.#reads]) {
                            kept.set(line, [...(kept.get(line) ?? []), read]);
                        }
                    },
                    beyond: (array, index, filled) => this.#beyond(array, Number(index), filled !== 0),
                },
                env: hooks((address, bytes) => this.#stored(address, bytes)),
            },
        };
        run(module, io, this.#controller.signal).then(
            (status) => {
                if (status === null) return; // stopped: at an array's end, or left for another pass
                this.#steps++;
                this.#line = null;
                this.#tested = this.#testing;
                this.ended = true;
                this.#tracer.reached(this.#steps, () => ({ line: null, written: this.#written, changed: [] }));
                // (Its variables are gone with main: shown as main left them.)
                this.stops(this.#state({ status }, false));
            },
            (error) => this.failed(error),
        );
    }

    // Goes on from a pause (not from a read that waits: input does that).
    resume() {
        const go = this.#go;
        this.#go = null;
        go?.();
    }

    // The input has more bytes, or has ended: a read that waits takes them.
    fed() {
        const { input, closed } = this.#tracer.input;
        if (this.#reading === null || (this.#read === input.length && !closed)) return;
        const bytes = this.#take(this.#reading.most);
        this.waiting = false;
        const { give } = this.#reading;
        this.#reading = null;
        give(bytes);
    }

    stop() {
        this.#controller.abort();
    }

    #pause(line) {
        this.#steps++;
        this.#line = line;
        const held = this.#held;
        this.#held = this.#hold();
        this.#tracer.reached(this.#steps, () => ({ line, written: this.#written, changed: changes(held, this.#held) }));
        this.#tested = this.#testing;
        this.#testing = null;
        if (this.#steps < this.target) return undefined;
        return new Promise((resolve) => {
            this.#go = resolve;
            this.stops(this.#state());
        });
    }

    #write(bytes) {
        if (this.#written + bytes.length > this.#output.length) {
            const more = new Uint8Array(Math.max(2 * this.#output.length, this.#written + bytes.length));
            more.set(this.#output.subarray(0, this.#written));
            this.#output = more;
        }
        this.#output.set(bytes, this.#written);
        this.#written += bytes.length;
    }

    #take(most) {
        const { input, closed } = this.#tracer.input;
        if (this.#read < input.length) {
            const bytes = input.slice(this.#read, this.#read + most);
            this.#read += bytes.length;
            return bytes;
        }
        if (closed) return new Uint8Array();
        return new Promise((give) => {
            this.#reading = { most, give };
            this.waiting = true;
            this.stops(this.#state());
        });
    }

    #declare(name, type, address, size, initialized) {
        const [, kind, count] = /^(\w+)(?:\[(\d+)\])?$/.exec(type);
        const element = ELEMENTS[kind];
        const variable = { name, type, address, size, element, count: count === undefined ? null : Number(count) };
        variable.written = new Uint8Array(size).fill(initialized ? 1 : 0);
        // Declared again (in a loop): the same variable, a new life.
        const again = this.#variables.findIndex((known) => known.name === name && known.address === address);
        if (again >= 0) this.#variables[again] = variable;
        else this.#variables.push(variable);
    }

    #stored(address, bytes) {
        for (const { address: at, size, written } of this.#variables) {
            if (address < at + size && address + bytes > at) {
                written.fill(1, Math.max(address - at, 0), Math.min(address + bytes - at, size));
            }
        }
    }

    #beyond(array, index, filled) {
        const variable = this.#variables.find(({ address, size }) => array >= address && array < address + size);
        this.#steps++;
        this.ended = true;
        const [line, held] = [this.#line, this.#held];
        this.#tracer.reached(this.#steps, () => ({
            line,
            written: this.#written,
            changed: changes(held, this.#hold()),
        }));
        this.stops(
            this.#state({ beyond: { name: variable?.name ?? null, index, size: variable?.count ?? null, filled } }),
        );
        this.stop();
        return new Promise(() => {}); // never goes on: the run is stopped
    }

    #string(address) {
        const bytes = new Uint8Array(this.#memory.buffer, address);
        return decoder.decode(bytes.subarray(0, bytes.indexOf(0)));
    }

    // Each variable with a copy of its bytes, and of which of them have
    // been given a value.
    #hold() {
        const memory = new Uint8Array(this.#memory.buffer);
        return this.#variables.map((variable) => ({
            ...variable,
            bytes: memory.slice(variable.address, variable.address + variable.size),
            written: variable.written.slice(),
        }));
    }

    // What the program holds now, as State (above) has it; its variables
    // as the last pause found them when `now` is false.
    #state(more = {}, now = true) {
        const variables = (now ? this.#hold() : this.#held).map((held) => {
            const { name, type, count } = held;
            if (count === null) return { name, type, value: elementOf(held, 0) };
            return { name, type, value: Array.from({ length: count }, (_, i) => elementOf(held, i)) };
        });
        // (The bytes shown are never written again: a state's output is a
        // view of them, not a copy, so that a pause costs the same however
        // much has been written.)
        const output = this.#output.subarray(0, this.#written);
        return {
            step: this.#steps,
            line: this.#line,
            waiting: this.waiting,
            ended: this.ended,
            status: null,
            beyond: null,
            test: this.#tested,
            reads: this.#reads.get(this.#line) ?? [],
            variables,
            output,
            ...more,
        };
    }
}

export class Tracer {
    #module;
    #input = new Uint8Array();
    #closed = false; // the input has ended
    #pass = null;
    #queue = Promise.resolve();
    /** @type {Step[]} */
    #steps = [];
    state = null;

    constructor(module) {
        this.#module = module;
    }

    // Runs `module` (a WebAssembly.Module of programs/textbook/) to its
    // first statement, with `input` (text or bytes) given ahead.
    static async start(module, input = "") {
        const tracer = new Tracer(await module);
        tracer.#append(input);
        await tracer.restart();
        return tracer;
    }

    // What each step reached so far did (see Step above): steps[n - 1] is
    // the pause n's. Not to be changed.
    get steps() {
        return this.#steps;
    }

    // A run reached the pause `step`: its Step, made by `made`, is kept if
    // no run reached it before. (A run is decided by its input, and the
    // input given is never taken back: every run makes the same Steps.)
    reached(step, made) {
        if (step === this.#steps.length + 1) this.#steps.push(made());
    }

    // The pause `target`: back to it, or on to it (stopping early where
    // the program waits for input, or ends).
    to(target) {
        return this.#then(() => {
            if (target === this.state.step) return this.state;
            if (target < this.state.step) return this.#again(Math.max(1, target));
            if (this.state.ended) return this.state;
            if (this.state.waiting) return this.state;
            return this.#to(target);
        });
    }

    // The input given so far, and whether it has ended.
    get input() {
        return { input: this.#input, closed: this.#closed };
    }

    step() {
        return this.#then(() => {
            if (this.state.ended) return this.state;
            if (this.state.waiting) {
                this.#pass.target = this.state.step + 1; // once the input comes, one statement
                return this.state;
            }
            return this.#to(this.state.step + 1);
        });
    }

    back() {
        return this.#then(() => (this.state.step <= 1 ? this.state : this.#again(this.state.step - 1)));
    }

    continue() {
        return this.#then(() => {
            if (this.state.ended) return this.state;
            this.#pass.target = Infinity;
            return this.state.waiting ? this.state : this.#to(Infinity);
        });
    }

    restart() {
        return this.#then(() => this.#again(1));
    }

    // More input (text, or bytes): a read that waits for it goes on, to the
    // pause that the last step or continue asked for.
    give(input) {
        return this.#then(() => {
            this.#append(input);
            return this.#fed();
        });
    }

    // The end of input: a read that waits gets it.
    end() {
        return this.#then(() => {
            this.#closed = true;
            return this.#fed();
        });
    }

    #append(input) {
        if (this.#closed) return; // nothing is read after the end
        const bytes = typeof input === "string" ? encoder.encode(input) : input;
        const all = new Uint8Array(this.#input.length + bytes.length);
        all.set(this.#input);
        all.set(bytes, this.#input.length);
        this.#input = all;
    }

    #fed() {
        if (!this.state?.waiting) return this.state;
        const stopped = this.#next(this.#pass);
        this.#pass.fed();
        return this.#pass.waiting ? this.state : stopped;
    }

    // After what was asked before: so that a second click waits for the first.
    #then(action) {
        const done = this.#queue.then(action);
        this.#queue = done.catch(() => {});
        return done;
    }

    // On from where the program is, to the pause `target`.
    #to(target) {
        const stopped = this.#next(this.#pass);
        this.#pass.target = target;
        this.#pass.resume();
        return stopped;
    }

    // A new run from the start, to the pause `target`.
    #again(target) {
        this.#pass?.stop();
        this.#pass = new Pass(this, target);
        const stopped = this.#next(this.#pass);
        this.#pass.start(this.#module);
        return stopped;
    }

    // The state at the pass's next stop, once it is the state shown.
    #next(pass) {
        return new Promise((resolve, reject) => {
            pass.stops = (state) => {
                if (this.#pass !== pass) return;
                this.state = state;
                resolve(state);
            };
            pass.failed = reject;
        });
    }
}
