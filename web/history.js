// The lines typed before, as Up and Down recall them at a console, apart
// from any screen: Up goes back a line, Down forward, and Down past the
// last line gives back the one that was being typed when Up was first
// pressed (the draft). A line handed over ends the browsing; an empty
// one, or one the same as the last kept, is not kept again. At most
// HISTORY lines are kept, the oldest dropped first.
//
// Relies on: nothing but the language.

export const HISTORY = 500;

export class History {
    #lines = [];
    #at = -1; // the line shown, while Up and Down browse; -1 when they do not
    #draft = "";

    // A line was handed over.
    add(line) {
        if (line !== "" && line !== this.#lines.at(-1)) this.#lines.push(line);
        if (this.#lines.length > HISTORY) this.#lines.shift();
        this.#at = -1;
    }

    // Up (-1) or Down (1), with `now` the line being typed: gives the line
    // to show instead, or null when there is none to go to.
    browse(step, now) {
        if (this.#at === -1) {
            if (step > 0 || this.#lines.length === 0) return null;
            this.#draft = now;
            this.#at = this.#lines.length;
        }
        const to = Math.max(0, this.#at + step);
        this.#at = to >= this.#lines.length ? -1 : to;
        return this.#at === -1 ? this.#draft : this.#lines[to];
    }

    // The lines kept, oldest first.
    get lines() {
        return [...this.#lines];
    }
}
