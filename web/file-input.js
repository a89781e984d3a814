// A file as a program's standard input, as `program < file` gives it at
// a console: its bytes as they are, read a part at a time as the program
// asks for them, so that a file of any size takes the page no more memory
// than a part; then the end of input. Where the browser can, the parts are
// read into one buffer, used again for each (a reader that brings its own
// buffer): a new buffer for each part would be garbage that the page holds
// until the browser next collects it, tens of megabytes for a large file.
//
// Relies on: the platform's Blob (a File is one), and its stream where
// that takes a buffer of the reader's own.

// The most read from the file at once.
export const PART = 1 << 20;

export class FileInput {
    #blob;
    #part = new Uint8Array(); // read from the file, not yet given
    #next = 0; // where the next part starts in the file
    #reader; // a reader that fills a buffer of its own, null where there is none
    #buffer = new ArrayBuffer(PART); // the one that it fills
    given = 0; // bytes given so far

    constructor(blob) {
        this.#blob = blob;
    }

    get size() {
        return this.#blob.size;
    }

    // Up to `most` bytes, an empty array at the end, or a promise of them.
    read(most) {
        if (this.#part.length === 0 && this.#next < this.#blob.size) {
            const end = Math.min(this.#blob.size, this.#next + PART);
            const reading = this.#read(this.#next, end);
            this.#next = end;
            return reading.then((part) => {
                this.#part = part;
                return this.read(most);
            });
        }
        const bytes = this.#part.subarray(0, most);
        this.#part = this.#part.subarray(bytes.length);
        this.given += bytes.length;
        return bytes;
    }

    // The bytes of the file from `from` to `end`, read in order.
    async #read(from, end) {
        if (this.#reader === undefined) {
            try {
                this.#reader = this.#blob.stream().getReader({ mode: "byob" });
            } catch {
                this.#reader = null;
            }
        }
        if (this.#reader === null) return new Uint8Array(await this.#blob.slice(from, end).arrayBuffer());
        // (Each read hands the buffer over, and gives it back filled.)
        let filled = 0;
        while (filled < end - from) {
            const { value, done } = await this.#reader.read(new Uint8Array(this.#buffer, filled, end - from - filled));
            if (done) throw new Error("the file changed as it was read");
            this.#buffer = value.buffer;
            filled += value.length;
        }
        return new Uint8Array(this.#buffer, 0, filled);
    }
}
