// What a state of the view shows, in words and marks, with no DOM: each
// variable's value written as C writes it, what the step to it changed,
// which slots of an array the line about to run reads and which one its
// last test matched (as the program's build tells them: the State's
// reads), and the status. view.js draws what this gives.
//
//   const { rows, changes } = shown(state, before);
//   status("findkey", state);  // "line 9: waits for input"
//   stepWords("findkey", state, before, changes);  // "line 12: i is 1; i < count is true"
//
// A state is the tracer's (tracer.js): { step, line, waiting, ended,
// status, beyond, variables: [{ name, type, value }], test, reads }, a
// value being a number, null (not yet set) or an array of them.
//
// Relies on: nothing but the language.

const decoder = new TextDecoder();

// A character as the view writes it: printable as itself, the rest as C
// writes it in a string.
const ESCAPES = { 0: "\\0", 9: "\\t", 10: "\\n", 13: "\\r" };
export const character = (code) =>
    ESCAPES[code] ??
    (code >= 32 && code < 127 ? String.fromCharCode(code) : `\\x${code.toString(16).padStart(2, "0")}`);

// A variable's value in words, for the live region and a box's text: a
// char as its character in quotes and its code.
export const scalar = (type, value) =>
    value === null ? "?" : type === "char" ? `'${character(value & 0xff)}' ${value}` : String(value);

// A slot of an array of `type` (int[50], char[189]): a char's character,
// with a space as the mark that stands for one, an int's number.
export const SPACE = "\u2423";
export const slotText = (type, value) =>
    value === null ? "?" : !type.startsWith("char") ? String(value) : value === 32 ? SPACE : character(value);

// How many slots of an array are shown: of a char array, up to its zero
// byte; of an int array, or a char array with no zero byte yet, up to the
// last given and one not set after it (an array's size is said beside).
export function shownSlots(type, value) {
    const zero = type.startsWith("char") ? value.indexOf(0) : -1;
    if (zero !== -1) return zero + 1;
    return Math.min(value.length, value.findLastIndex((v) => v !== null) + 2);
}

// The slots of the array `name` among `reads` ([{ name, index }], as the
// State gives them): each index a number, or a variable that holds one
// (`numbers`: name to value).
export function slotsRead(reads, name, numbers) {
    const slots = new Set();
    for (const { name: array, index } of reads) {
        if (array !== name) continue;
        const at = /^\d+$/.test(index) ? Number(index) : numbers.get(index);
        if (at !== null && at !== undefined) slots.add(at);
    }
    return slots;
}

// What `state` shows, `before` being the state shown before it (null at
// the first): a row for each variable, { name, text, changed } for a
// scalar, { name, slots, of } for an array, each slot { index, text, code,
// unset, changed, compared, matched, title } (`code`: a char's code, else
// null) and `of` its size where not all of it shows; and what changed, in
// words ("i is 1", "s[1] is ' ' 32", "a[1] matched").
export function shown(state, before) {
    const last = new Map((before?.variables ?? []).map((v) => [v.name, v.value]));
    const numbers = new Map(state.variables.filter((v) => !Array.isArray(v.value)).map((v) => [v.name, v.value]));
    const changes = [];
    const rows = state.variables.map(({ name, type, value }) => {
        const was = last.get(name);
        const known = before !== null && last.has(name);
        if (!Array.isArray(value)) {
            const changed = before !== null && (known ? was !== value : value !== null); // (or declared with one)
            if (changed) changes.push(`${name} is ${scalar(type, value)}`);
            return { name, text: scalar(type, value), changed };
        }
        const compared = slotsRead(state.reads, name, numbers);
        const matched = state.test?.held ? slotsRead(state.test.reads, name, numbers) : new Set();
        const count = shownSlots(type, value);
        const element = type.replace(/\[.*/, "");
        const slots = [];
        for (let i = 0; i < count; i++) {
            const slot = {
                index: i,
                text: slotText(type, value[i]),
                code: element === "char" ? value[i] : null,
                unset: value[i] === null,
                changed: known && Array.isArray(was) && was[i] !== value[i],
                compared: compared.has(i),
                matched: matched.has(i),
                title: null,
            };
            if (slot.changed) changes.push(`${name}[${i}] is ${scalar(element, value[i])}`);
            if (slot.compared) slot.title = `${name}[${i}], read by line ${state.line}`;
            if (slot.matched) {
                slot.title = `${name}[${i}]: ${state.test.text} held on line ${state.test.line}`;
                changes.push(`${name}[${i}] matched`);
            }
            slots.push(slot);
        }
        return { name, slots, of: count < value.length ? value.length : null };
    });
    return { rows, changes };
}

// The last test in words ("i < count is true"), or null before any.
export const tested = (state) => state.test && `${state.test.text} is ${state.test.held}`;

// The status of the view of `program` at `state`. Where the input needs
// more room than the textbook program has, it says what the code did:
// the element it was about to use, or the read that filled the array and
// left the rest of the line.
export function status(program, state) {
    const { beyond } = state;
    if (beyond !== null) {
        const then =
            `the view stops following here, and the console goes on with ${program} itself` +
            `${beyond.filled ? ", which takes the whole line" : ""}. Back and Restart follow it again.`;
        if (beyond.filled) {
            return (
                `line ${state.line} read ${beyond.index} characters into ${beyond.name}, as many as its ` +
                `${beyond.size} chars hold with the zero byte that ends them, and the line typed goes on: ${then}`
            );
        }
        const type = state.variables.find(({ name }) => name === beyond.name)?.type ?? "";
        return (
            `${program}'s textbook program has room for ${beyond.size} ` +
            `${type.startsWith("char") ? "characters" : "numbers"} ` +
            `in ${beyond.name}, and was about to use ${beyond.name}[${beyond.index}]: ${then}`
        );
    }
    if (state.ended) return `ended with exit status ${state.status}`;
    return state.waiting ? `line ${state.line}: waits for input` : `line ${state.line}`;
}

// What the live region says of the step from `before` (null: nothing
// shown before) to `state`, `changes` being what shown() gave: where it
// is, what changed, the last test, what it wrote (as it wrote it, but for
// newlines at its ends) and whether it waits; null where `state` is where
// `before` was.
export function stepWords(program, state, before, changes) {
    if (before?.step === state.step && before?.waiting === state.waiting) return null;
    const where = state.ended ? status(program, state) : `line ${state.line}`;
    const wrote =
        before &&
        state.output.length > before.output.length &&
        decoder.decode(state.output.subarray(before.output.length));
    const parts = [
        changes.join(", "),
        tested(state),
        wrote && `it wrote "${wrote.replace(/^\n+|\n+$/g, "")}"`,
        state.waiting && "it waits for input",
    ];
    return `${where}${parts.some(Boolean) ? ": " : ""}${parts.filter(Boolean).join("; ")}`;
}
