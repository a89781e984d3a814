// An address's fragment, as far as the page needs it to open: the name of
// the program that it names, and whether it holds more (a dialogue's
// steps, which link.js reads).
//
// Relies on: nothing but the language.

// A fragment: the program's name, then its form's mark and body, if any.
export const FRAGMENT = /^#([a-z]+)(?:([:=])(.*))?$/s;

// The name of the program that a fragment names, whatever else it holds:
// "" when it names none.
export const named = (hash) => FRAGMENT.exec(hash)?.[1] ?? "";

// Whether a fragment holds more than a program's name, or none.
export const holdsMore = (hash) => hash !== "" && hash !== `#${named(hash)}`;
