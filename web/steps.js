// A dialogue's steps: what a person gave a run at its reads, as a link
// carries it and a replay types it again. A step is a line's text, then
// the key that handed it over, as one string: ENTER (the line and its
// newline), END (Ctrl-D: the text without a newline; at an empty line,
// the end of input) or INTERRUPT (Ctrl-C: the run stops, so it is the
// last step). A run keeps its steps in a StepRecord, up to MOST bytes:
// a dialogue that gave more, or that read a file, is no longer whole,
// and cannot be given again.
//
// Relies on: line-discipline.js for the bound.
import { BOUND } from "./line-discipline.js";

export const ENTER = "\n";
export const END = "\x04";
export const INTERRUPT = "\x03";

/**
 * A step: a line's text, then its key (ENTER, END or INTERRUPT).
 * @typedef {string} Step
 */

/** @type {(text: string, key: string) => Step} */
export const step = (text, key) => text + key;
/** @type {(step: Step) => string} */
export const textOf = (step) => step.slice(0, -1);
/** @type {(step: Step) => string} */
export const keyOf = (step) => step.at(-1);

// The most that a dialogue's steps give, in UTF-8 bytes, each key counted
// as one: as much as the line discipline holds at once.
export const MOST = BOUND;

const encoder = new TextEncoder();

// The bytes that a step counts for: its text's, and one for its key.
export const bytesOf = (step) => encoder.encode(textOf(step)).length + 1;

export class StepRecord {
    /** @type {Step[]} */
    steps = []; // in order, those that fit the bound
    bytes = 0; // that all the steps given count for
    whole = true; // whether the steps are all of the run's input

    add(step) {
        this.bytes += bytesOf(step);
        if (this.bytes > MOST) this.whole = false;
        else this.steps.push(step);
    }

    // The run's input comes from elsewhere (a file).
    cut() {
        this.whole = false;
    }
}
