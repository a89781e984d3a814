// A file as a program's standard input, as `program < file` gives it at
// a console: its bytes as they are, read a part at a time as the program
// asks for them, so that a file of any size takes the page no more memory
// than a part; then the end of input.
//
// Relies on: the platform's Blob (a File is one).

// The most read from the file at once.
export const PART = 1 << 20;

export class FileInput {
    #blob;
    #part = new Uint8Array(); // read from the file, not yet given
    #next = 0; // where the next part starts in the file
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
            const reading = this.#blob.slice(this.#next, end).arrayBuffer();
            this.#next = end;
            return reading.then((buffer) => {
                this.#part = new Uint8Array(buffer);
                return this.read(most);
            });
        }
        const bytes = this.#part.subarray(0, most);
        this.#part = this.#part.subarray(bytes.length);
        this.given += bytes.length;
        return bytes;
    }
}
