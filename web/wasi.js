// Runs a WASI (preview 1) program in the page, with the few calls that the
// programs make: read standard input, write standard output and error,
// seek (a terminal cannot), wait for a stream (never needed here) and exit.
//
// A read may have to wait for the person to type, and a write for the
// screen to catch up; JavaScript cannot block, so the program is built with
// binaryen's Asyncify (wasm-opt --asyncify), which lets it be suspended in
// the middle of such a call and resumed where it was once the promise that
// the call gave is settled. A write is handed over a slice at a time, as
// it lies in the program's memory, so that a write of any size costs the
// page no more than a slice at once, and the program can be made to wait
// between two slices as between two writes.
//
// Relies on: a module whose import fd_read Asyncify made able to wait,
// and fd_write too where `io.write` may give a promise (the textbook
// programs' writes never wait: web/tracer.js takes them at once), and
// which exports its memory and Asyncify's four calls.
// A program built on the C library's stdio (the textbook programs of
// web/textbook) also asks whether a stream is a terminal, and links in a
// close that it never calls; it may import calls of other modules, which
// the caller gives (io.imports).

const ERRNO_BADF = 8;
const ERRNO_NOSYS = 52;
const ERRNO_SPIPE = 70;
const FILETYPE_CHARACTER_DEVICE = 2;
const PAGE = 65536;

// The most of a write handed over at once, unless told otherwise.
const SLICE_BYTES = 1 << 20;

/**
 * @typedef {object} Exports
 * @property {WebAssembly.Memory} memory
 * @property {() => void} _start
 * @property {(at: number) => void} asyncify_start_unwind
 * @property {() => void} asyncify_stop_unwind
 * @property {(at: number) => void} asyncify_start_rewind
 * @property {() => void} asyncify_stop_rewind
 */

class Exit {
    constructor(status) {
        this.status = status;
    }
}

// Runs `module` to its end. `io.read(most)` gives up to `most` bytes of
// standard input (an empty array at its end), or a promise of them;
// `io.write(fd, bytes)` shows them, up to `slice` bytes at a time, and
// gives a promise when the program should wait before it writes more (the
// bytes are the program's memory, as they are only during the call: what
// is kept of them is copied). Settles with the exit status, or with null when
// `signal` stopped the program while it waited, or before it began.
// `io.imports`, if given, holds the calls of other modules that the
// program imports, { module: { name(...values) } }: one that gives a
// promise makes the program wait until it settles (Asyncify must have made
// that import able to), and the call then gives what the promise gave.
// `io.memory(memory)`, if given, is told the program's memory before it
// starts.
/**
 * @param {WebAssembly.Module} module
 * @param {object} io
 * @param {AbortSignal} signal
 */
export async function run(module, io, signal, slice = SLICE_BYTES) {
    /** What a program that Asyncify made exports. @type {{ exports: Exports }} */
    let instance;
    let saved = 0; // where Asyncify keeps the suspended program's stack
    let waitingFor = null; // the promise of the call that suspended the program
    let resuming = false; // the program is rewinding into that call
    let result; // what the promise gave it
    // The write being handed over: its slices, [address, length] in the
    // program's memory, the next one to hand over, and its size.
    let writing = null;

    const memory = () => new DataView(instance.exports.memory.buffer);
    // The buffers that an iovec array at `iovs` names.
    const buffers = (iovs, count) => {
        const view = memory();
        return Array.from(
            { length: count },
            (_, i) =>
                new Uint8Array(view.buffer, view.getUint32(iovs + 8 * i, true), view.getUint32(iovs + 8 * i + 4, true)),
        );
    };
    // Called in an import: suspends the program until `promise` settles,
    // then calls the import again, with `resuming` set.
    const suspend = (promise) => {
        const view = memory();
        view.setUint32(saved, saved + 8, true);
        view.setUint32(saved + 4, saved + PAGE, true);
        instance.exports.asyncify_start_unwind(saved);
        waitingFor = promise;
        return 0;
    };
    // The result of the call that the program is rewinding into.
    const resumed = () => {
        instance.exports.asyncify_stop_rewind();
        resuming = false;
        return result;
    };

    const calls = {
        fd_read(fd, iovs, count, read) {
            if (fd !== 0) return ERRNO_BADF;
            const [into] = buffers(iovs, count).filter((b) => b.length !== 0);
            let bytes = new Uint8Array();
            if (resuming) {
                bytes = resumed();
            } else if (into !== undefined) {
                bytes = io.read(into.length);
                if (bytes instanceof Promise) return suspend(bytes);
            }
            into?.set(bytes);
            memory().setUint32(read, bytes.length, true);
            return 0;
        },
        fd_write(fd, iovs, count, written) {
            if (fd !== 1 && fd !== 2) return ERRNO_BADF;
            if (resuming) {
                resumed();
            } else {
                // Each iovec in slices of up to `slice` bytes (an empty
                // write is handed over too, as one empty slice).
                const parts = buffers(iovs, count);
                const slices = [];
                for (const part of parts) {
                    for (let at = 0; at < part.length; at += slice) {
                        slices.push([part.byteOffset + at, Math.min(slice, part.length - at)]);
                    }
                }
                if (slices.length === 0) slices.push([0, 0]);
                writing = { slices, next: 0, size: parts.reduce((sum, part) => sum + part.length, 0) };
            }
            while (writing.next < writing.slices.length) {
                const [address, length] = writing.slices[writing.next++];
                const later = io.write(fd, new Uint8Array(instance.exports.memory.buffer, address, length));
                if (later) return suspend(later);
            }
            memory().setUint32(written, writing.size, true);
            writing = null;
            return 0;
        },
        fd_seek: () => ERRNO_SPIPE,
        // The three streams are a terminal: a character device, which
        // cannot seek.
        fd_fdstat_get(fd, stat) {
            if (fd > 2) return ERRNO_BADF;
            const view = memory();
            view.setUint8(stat, FILETYPE_CHARACTER_DEVICE);
            view.setUint16(stat + 2, 0, true); // flags
            view.setBigUint64(stat + 8, 0n, true); // rights
            view.setBigUint64(stat + 16, 0n, true); // rights that an opened file would inherit
            return 0;
        },
        fd_close: () => ERRNO_BADF, // the streams are the page's to close
        poll_oneoff: () => ERRNO_NOSYS, // reads and writes here wait; they never refuse
        proc_exit(status) {
            throw new Exit(status);
        },
    };

    const imports = { wasi_snapshot_preview1: calls };
    for (const [name, functions] of Object.entries(io.imports ?? {})) {
        imports[name] = {};
        for (const [call, given] of Object.entries(functions)) {
            imports[name][call] = (...values) => {
                if (resuming) return resumed();
                const answer = given(...values);
                return answer instanceof Promise ? suspend(answer) : answer;
            };
        }
    }
    instance = /** @type {any} */ (await WebAssembly.instantiate(module, imports));
    if (signal.aborted) return null; // stopped before it began: it writes nothing
    // A page of its own for the saved stack, below all that the program
    // adds to its memory.
    saved = instance.exports.memory.grow(1) * PAGE;
    io.memory?.(instance.exports.memory);
    const stopped = new Promise((resolve) => signal.addEventListener("abort", () => resolve(null), { once: true }));
    for (;;) {
        try {
            instance.exports._start();
        } catch (error) {
            if (error instanceof Exit) return error.status;
            throw error;
        }
        if (waitingFor === null) return 0; // ended without a call of exit
        instance.exports.asyncify_stop_unwind();
        const promise = waitingFor;
        waitingFor = null;
        result = await Promise.race([promise, stopped]);
        if (signal.aborted) return null;
        instance.exports.asyncify_start_rewind(saved);
        resuming = true;
    }
}
