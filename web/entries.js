// A dialogue's entries: what a person gave a run at its reads, as a link
// carries it and a replay types it again. An entry is a line's text, then
// the key that handed it over, as one string: ENTER (the line and its
// newline), END (Ctrl-D: the text without a newline; at an empty line,
// the end of input) or INTERRUPT (Ctrl-C: the run stops, so it is the
// last entry). A run keeps its entries in an EntryRecord, up to MOST
// bytes: a dialogue that gave more, or that read a file, is no longer
// whole, and cannot be given again. (A step is the view's, a statement
// of the program: view.js, tracer.js.)
//
// Relies on: line-discipline.js for the bound.
import { BOUND } from "./line-discipline.js";

export const ENTER = "\n";
export const END = "\x04";
export const INTERRUPT = "\x03";

/**
 * An entry: a line's text, then its key (ENTER, END or INTERRUPT).
 * @typedef {string} Entry
 */

/** @type {(text: string, key: string) => Entry} */
export const entry = (text, key) => text + key;
/** @type {(entry: Entry) => string} */
export const textOf = (entry) => entry.slice(0, -1);
/** @type {(entry: Entry) => string} */
export const keyOf = (entry) => entry.at(-1);

// The most that a dialogue's entries give, in UTF-8 bytes, each key
// counted as one: as much as the line discipline holds at once.
export const MOST = BOUND;

const encoder = new TextEncoder();

// The bytes that an entry counts for: its text's, and one for its key.
export const bytesOf = (entry) => encoder.encode(textOf(entry)).length + 1;

export class EntryRecord {
    /** @type {Entry[]} */
    entries = []; // in order, those that fit the bound
    bytes = 0; // that all the entries given count for
    whole = true; // whether the entries are all of the run's input

    add(entry) {
        this.bytes += bytesOf(entry);
        if (this.bytes > MOST) this.whole = false;
        else this.entries.push(entry);
    }

    // The run's input comes from elsewhere (a file).
    cut() {
        this.whole = false;
    }
}
