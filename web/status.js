// The status line under the console: what a person must know, once each.
// What it says is said to a screen reader too, in turn with the program's
// words, unless it was said already in another way.
//
// Relies on: the status element, and a console (console.js) to announce.

export class Status {
    #element;
    #terminal;

    /**
     * @param {HTMLElement} element
     * @param {import("./console.js").Console} terminal
     */
    constructor(element, terminal) {
        this.#element = element;
        this.#terminal = terminal;
    }

    // Shows `words`, and has a screen reader say them.
    say(words) {
        this.#element.textContent = words;
        this.#terminal.announce(words);
    }

    // Shows `words`, which a screen reader was told in another way (or
    // needs not hear again, such as a count that grows).
    show(words) {
        this.#element.textContent = words;
    }
}

// A count of bytes as a person reads it.
export const size = (bytes) =>
    bytes < 1000 ? `${bytes} bytes` : bytes < 1e6 ? `${(bytes / 1e3).toFixed(1)} kB` : `${(bytes / 1e6).toFixed(1)} MB`;
