// What the page keeps of a program's standard output, for copying and for
// tests, in memory that does not grow with the output: the last bytes, up
// to a bound, the number of all the bytes, and their CRC-32 (the one of
// zlib and PNG), so that an output of any length can still be compared
// with the one expected.
//
// Relies on: crc32.js for the CRC-32.
import { crc32 } from "./crc32.js";

// The bytes kept of the output, unless told otherwise.
export const KEPT = 1 << 20;

export class OutputRecord {
    #tail; // a ring of the last bytes
    #end = 0; // where the next byte goes in the ring
    #crc = 0; // of all the bytes
    total = 0; // the number of all the bytes

    constructor(bound = KEPT) {
        this.#tail = new Uint8Array(bound);
    }

    add(bytes) {
        this.#crc = crc32(bytes, this.#crc);
        this.total += bytes.length;
        const ring = this.#tail;
        // Only the last ring's worth of `bytes` can stay.
        const from = Math.max(0, bytes.length - ring.length);
        for (let at = from; at < bytes.length;) {
            const part = Math.min(bytes.length - at, ring.length - this.#end);
            ring.set(bytes.subarray(at, at + part), this.#end);
            this.#end = (this.#end + part) % ring.length;
            at += part;
        }
    }

    // The CRC-32 of all the bytes, as an unsigned number.
    get crc32() {
        return this.#crc;
    }

    // The number of bytes kept.
    get kept() {
        return Math.min(this.total, this.#tail.length);
    }

    // The last bytes kept: all of them while the output fits the bound.
    tail() {
        const ring = this.#tail;
        if (this.total < ring.length) return ring.slice(0, this.total);
        const bytes = new Uint8Array(ring.length);
        bytes.set(ring.subarray(this.#end));
        bytes.set(ring.subarray(0, this.#end), ring.length - this.#end);
        return bytes;
    }
}
