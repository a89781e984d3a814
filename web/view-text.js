// What a state of the view shows, in words and marks, with no DOM: each
// variable's value written as C writes it, what the step to it changed,
// which slots of an array the line about to run reads and which one its
// last test matched (as the program's build tells them: the State's
// reads), and the status. view.js draws what this gives.
//
//   const { rows, changes } = shown(state, before);
//   status("findkey", state);  // "line 9: waits for input"
//   stepWords("findkey", state, tracer.steps, lines);  // "Line 14 ran: count is now 3. Line 15 runs next."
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

// A character as C writes it between single quotes: ' and \ escaped too.
const inLiteral = (code) => (code === 39 || code === 92 ? `\\${String.fromCharCode(code)}` : character(code));

// A variable's value in words, for the live region and a box's text: a
// char as its character in quotes and its code.
export const scalar = (type, value) =>
    value === null ? "?" : type === "char" ? `'${inLiteral(value & 0xff)}' ${value}` : String(value);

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

// Text as C writes it in a string: a quote, a backslash and the controls
// escaped, the rest as itself.
const inString = (text) =>
    `"${[...text].map((c) => (c === '"' || c === "\\" ? `\\${c}` : c.codePointAt(0) < 32 ? character(c.codePointAt(0)) : c)).join("")}"`;

// The values of the variables that `text` (a test's, as the file has it)
// names, in words and in the order named, as `variables` hold them: a
// scalar's ("i 0"), and an element's with its index worked out ("a[1]
// 45", where the index is a number or a scalar).
function valuesNamed(text, variables) {
    const known = new Map(variables.map((v) => [v.name, v]));
    const words = [];
    const add = (said) => words.includes(said) || words.push(said);
    const code = text.replace(/'(?:\\.|[^'\\])*'|"(?:\\.|[^"\\])*"/g, (quoted) => " ".repeat(quoted.length));
    for (const [, name, index] of code.matchAll(/\b([A-Za-z_]\w*)(?:\s*\[\s*([A-Za-z_]\w*|\d+)\s*\])?/g)) {
        const variable = known.get(name);
        if (variable === undefined) continue;
        if (!Array.isArray(variable.value)) {
            add(`${name} ${scalar(variable.type, variable.value)}`);
            continue;
        }
        if (index === undefined) continue;
        const counter = known.get(index);
        if (counter !== undefined && !Array.isArray(counter.value))
            add(`${index} ${scalar(counter.type, counter.value)}`);
        const at = /^\d+$/.test(index) ? Number(index) : counter?.value;
        if (typeof at !== "number" || Array.isArray(counter?.value)) continue;
        add(`${name}[${at}] ${scalar(variable.type.replace(/\[.*/, ""), variable.value[at] ?? null)}`);
    }
    return words;
}

// A list in words: "a", "a and b", "a, b and c".
export const listed = (words) =>
    words.length < 2 ? words.join("") : `${words.slice(0, -1).join(", ")} and ${words.at(-1)}`;

// What a test's result does, by the word that its line begins with: a
// loop's, or an if's (nothing, for another).
function thenOf(line, held) {
    const word = /^\s*(?:\}\s*)?(?:else\s+)?(for|while|if)\b/.exec(line ?? "")?.[1];
    if (word === "if") return held ? "the if's body runs" : "the if's body is skipped";
    if (word !== undefined) return held ? "the loop's body runs" : "the loop ends";
    return null;
}

// What one step changed, in words ("found is now 0"); an array's many
// elements changed at once as a span ("s[0] to s[5] now hold "a b\n"").
function changedWords(changed, variables) {
    const types = new Map(variables.map((v) => [v.name, v.type]));
    const words = [];
    for (let i = 0; i < changed.length;) {
        const { name, index } = changed[i];
        let last = i;
        while (index !== null && changed[last + 1]?.name === name) last++;
        const type = types.get(name) ?? "int";
        if (last - i >= 3) {
            const [from, to] = [index, changed[last].index];
            const values = changed.slice(i, last + 1).map((c) => c.value);
            words.push(
                type.startsWith("char")
                    ? `${name}[${from}] to ${name}[${to}] now hold ${inString(String.fromCharCode(...values))}`
                    : `${name}[${from}] to ${name}[${to}] now hold ${values.join(", ")}`,
            );
        } else {
            for (const c of changed.slice(i, last + 1)) {
                const at = c.index === null ? c.name : `${c.name}[${c.index}]`;
                words.push(`${at} is now ${scalar(type.replace(/\[.*/, ""), c.value)}`);
            }
        }
        i = last + 1;
    }
    return words;
}

// The step to `state` of `program` in words, from what the program told
// of it (the same words for any program): the line that ran; what the
// step changed; its test, with the values of the variables that the test
// names, whether it held and what that does; what it wrote; then where
// the program goes on, or that it waits for input, or how it ended.
// `steps` are the tracer's (steps[n - 1] for the pause n), `lines` the
// source's lines.
//
//   stepWords("findkey", state, tracer.steps, lines)
//   // "Line 21 ran: i < count, with i 0 and count 3, holds: the loop's body runs. Line 22 runs next."
//
// And what each variable was given, step by step, up to the pause `at`:
// name to [{ step, index, value }], the last the latest (changesOf); and
// only the step of each one's last change (lastChanges: name to step,
// looked for from `at` back, until `count` variables are found).
export function stepWords(program, state, steps, lines) {
    const next = state.ended
        ? state.beyond === null
            ? `The program ended with exit status ${state.status}.`
            : `${status(program, state).replace(/^./, (c) => c.toUpperCase())}`
        : `Line ${state.line} runs ${state.step === 1 ? "first" : "next"}${state.waiting ? ", and waits for input" : ""}.`;
    const [before, now] = [steps[state.step - 2], steps[state.step - 1]];
    if (before === undefined || now === undefined) return `The program starts: ${next.replace(/^L/, "l")}`;
    const parts = changedWords(now.changed, state.variables);
    const { test } = state;
    if (test !== null) {
        const values = valuesNamed(test.text, state.variables);
        const then = thenOf(lines[test.line - 1], test.held);
        parts.push(
            `${test.text}${values.length === 0 ? "" : `, with ${listed(values)},`} ` +
                `${test.held ? "holds" : "does not hold"}${then === null ? "" : `: ${then}`}`,
        );
    }
    if (now.written > before.written) {
        parts.push(`it wrote ${inString(decoder.decode(state.output.subarray(before.written, now.written)))}`);
    }
    return `Line ${before.line} ran${parts.length === 0 ? "" : `: ${parts.join("; ")}`}. ${next}`;
}

export function changesOf(steps, at) {
    /** @type {Map<string, { step: number, index: number | null, value: number }[]>} */
    const all = new Map();
    for (let step = 1; step <= Math.min(at, steps.length); step++) {
        for (const { name, index, value } of steps[step - 1].changed) {
            if (!all.has(name)) all.set(name, []);
            all.get(name).push({ step, index, value });
        }
    }
    return all;
}

export function lastChanges(steps, at, count) {
    /** @type {Map<string, number>} */
    const last = new Map();
    for (let step = Math.min(at, steps.length); step >= 1 && last.size < count; step--) {
        for (const { name } of steps[step - 1].changed) if (!last.has(name)) last.set(name, step);
    }
    return last;
}
