// The address of a dialogue: its fragment names the program and holds
// the entries that it was given, so that the page opens on the program and
// types them again. Browsers send no fragment to a server.
//
//   #findkey                 the program alone, as the page opens on it
//   #findkey:3/7/45/9/       the readable form: each entry's text, then its key
//   #findkey=BASE64URL       the compact form, for long input: the readable
//                            form's text, compressed (raw DEFLATE)
//   #findkey:3/7/45/9/@12    either form, then @ and a step's number: the
//                            page opens on the view of the program, at
//                            that step (view.js)
//   #findkey:3/7/45/9/&ask=9,line&note=9,Look+here&pass=1
//                            either form, then an exercise: the steps at
//                            which the learner is asked, what is asked
//                            at each, a note for some, and how many
//                            questions right pass (no @ and a step)
//
// In the readable form letters, digits and - . _ , ; : @ ' ( ) * $ ? stand
// for themselves, + is a space, and any other character is written as the
// %XX of its UTF-8 bytes; an entry ends with its key: / for Enter, ! for
// Ctrl-D (text handed over without a newline; at an empty line, the end
// of input), ~ for Ctrl-C, which only the last entry can have. An entry's
// text holds no newline (a newline is an Enter). What the entries give the
// program counts against the entries' bound (MOST, which run.js keeps
// to): a link over it is refused, as is one that is cut short or that is
// not of this form, and nothing of it is run. What is said of a link
// refused quotes the part of it that is wrong, with any character that
// would not show, or would turn the text around it, given by its code.
// A compact form is inflated a slice at a time, and refused as soon as
// it makes more than the bound's readable form can be, so that a short
// link that would inflate to gigabytes costs no more than that.
//
// An exercise is read whole before its entries, and refused, as its
// entries are, in words that quote what is wrong (below, where it is
// read).
//
// Relies on: entries.js for the entries, their keys and their bound,
// fragment.js for the fragment's parts, quote.js to quote what is wrong;
// the platform's CompressionStream and DecompressionStream.
import { END, ENTER, INTERRUPT, MOST, bytesOf, keyOf, textOf } from "./entries.js";
import { FRAGMENT } from "./fragment.js";
import { quoted } from "./quote.js";

// The longest readable form kept as it is: a longer one is compressed,
// where that makes it shorter.
export const READABLE = 1024;

const encoder = new TextEncoder();

// The bytes of a compact form's DEFLATE given to the stream that inflates
// it at once: no more than about a thousand times as many come out of it.
export const DEFLATE_SLICE_BYTES = 3 << 10;

// Each key's mark in the readable form, and the key of each mark.
const MARKS = { [ENTER]: "/", [END]: "!", [INTERRUPT]: "~" };
const KEYS = Object.fromEntries(Object.entries(MARKS).map(([key, mark]) => [mark, key]));
const SAFE = /[A-Za-z0-9\-._,;:@'()*$?]/;
const hex = (byte) => `%${byte.toString(16).toUpperCase().padStart(2, "0")}`;

// An entry's text in the readable form.
function encodeText(text) {
    let out = "";
    for (const c of text) {
        if (SAFE.test(c)) out += c;
        else if (c === " ") out += "+";
        else for (const byte of encoder.encode(c)) out += hex(byte);
    }
    return out;
}

// The readable form of `entries` (strings, each ending with its key).
export const readable = (entries) => entries.map((entry) => encodeText(textOf(entry)) + MARKS[keyOf(entry)]).join("");

// The first `count` characters (code points) of `text` from `at`.
const near = (text, at, count) => [...text.slice(at, at + 2 * count)].slice(0, count).join("");

// Where the first of `bytes` that is not part of UTF-8 text is, and how
// many bytes its sequence has (it and the continuation bytes after it,
// four at most).
function notUtf8(bytes) {
    let at = 0;
    for (const c of new TextDecoder("utf-8", { ignoreBOM: true }).decode(bytes)) {
        if (c === "\uFFFD" && !(bytes[at] === 0xef && bytes[at + 1] === 0xbf && bytes[at + 2] === 0xbd)) break;
        at += encoder.encode(c).length;
    }
    let end = at + 1;
    while (end < bytes.length && end < at + 4 && (bytes[end] & 0xc0) === 0x80) end++;
    return [at, end - at];
}

const LINE_BREAK = "a line break, inside a line: a line ends with / for Enter instead";

// The text that `body` writes from `at` in the readable form, and where
// it ends: at the mark of a key, or at the end of `body`. Throws an Error
// that says what is wrong, and quotes where; `lineBreak` says why a line
// break is not text there. `decoder` is a TextDecoder that is fatal.
function textAt(body, at, decoder, lineBreak) {
    let text = "";
    while (at < body.length) {
        if (body[at] === "%") {
            const from = at;
            const bytes = [];
            for (; body[at] === "%"; at += 3) {
                if (!/^[0-9A-Fa-f]{2}$/.test(body.slice(at + 1, at + 3))) {
                    const part = quoted(near(body, at, 3));
                    throw new Error(`it has ${part} where a % must be followed by two hexadecimal digits`);
                }
                const byte = parseInt(body.slice(at + 1, at + 3), 16);
                if (byte === 0x0a || byte === 0x0d) {
                    throw new Error(`it has ${quoted(body.slice(at, at + 3))}, ${lineBreak}`);
                }
                bytes.push(byte);
            }
            const run = new Uint8Array(bytes);
            try {
                text += decoder.decode(run);
            } catch {
                const [bad, size] = notUtf8(run);
                const part = quoted(body.slice(from + 3 * bad, from + 3 * (bad + size)));
                throw new Error(`it has ${part}, bytes that are not UTF-8 text`);
            }
            continue;
        }
        const c = String.fromCodePoint(body.codePointAt(at));
        if (SAFE.test(c)) {
            text += c;
        } else if (c === "+") {
            text += " ";
        } else if (KEYS[c] !== undefined) {
            break;
        } else if (c === "\n" || c === "\r") {
            throw new Error(`it has ${quoted(c)}, ${lineBreak}`);
        } else if (/[\uD800-\uDFFF]/u.test(c)) {
            throw new Error(`it has ${quoted(c)}, half of a character's UTF-16, which is no text`);
        } else {
            throw new Error(`it has ${quoted(c)}, which must be written as ${encodeText(c)}`);
        }
        at += c.length;
    }
    return [text, at];
}

// The entries of a readable form; throws an Error that says what is wrong,
// and quotes where.
function entriesOf(body) {
    const entries = [];
    let given = 0;
    // (A mark of byte order is text as any other: it is kept.)
    const decoder = new TextDecoder("utf-8", { fatal: true, ignoreBOM: true });
    for (let at = 0; at < body.length;) {
        if (entries.at(-1)?.endsWith("\x03")) {
            throw new Error(`it has ${quoted(body.slice(at))} after its ~ (Ctrl-C), which must come last`);
        }
        const [text, end] = textAt(body, at, decoder, LINE_BREAK);
        if (end === body.length) {
            throw new Error(`it is cut short: its last line, ${quoted(body.slice(at), true)}, has no key`);
        }
        const entry = text + KEYS[body[end]];
        given += bytesOf(entry);
        if (given > MOST) throw new Error(`its input is over the ${MOST} bytes that a link can give`);
        entries.push(entry);
        at = end + 1;
    }
    return entries;
}

// The text that `piece` of the readable form writes, where the text holds
// no key (a note's, a variable's name): a key's mark in it is refused as
// any other character that the form writes as its %XX.
function textOfPiece(piece, lineBreak) {
    const [text, end] = textAt(piece, 0, new TextDecoder("utf-8", { fatal: true, ignoreBOM: true }), lineBreak);
    if (end < piece.length) {
        throw new Error(`it has ${quoted(piece[end])}, which must be written as ${encodeText(piece[end])}`);
    }
    return text;
}

function base64url(bytes) {
    let binary = "";
    for (let at = 0; at < bytes.length; at += 4096) binary += String.fromCharCode(...bytes.subarray(at, at + 4096));
    return btoa(binary).replace(/\+/g, "-").replace(/\//g, "_").replace(/=/g, ""); // (= is only padding)
}

// The bytes of base64url `text`, DEFLATE_SLICE_BYTES at a time, each
// decoded as it is asked for; throws at a length that base64 has not (one
// past a multiple of four).
function* fromBase64url(text) {
    const characters = (DEFLATE_SLICE_BYTES / 3) * 4;
    for (let at = 0; at < text.length; at += characters) {
        const binary = atob(
            text
                .slice(at, at + characters)
                .replace(/-/g, "+")
                .replace(/_/g, "/"),
        );
        const bytes = new Uint8Array(binary.length);
        for (let i = 0; i < binary.length; i++) bytes[i] = binary.charCodeAt(i);
        yield bytes;
    }
}

// The bytes that `stream` (a CompressionStream or a DecompressionStream)
// makes of `slices`, written to it one at a time, each once the stream
// has taken the one before it, which it takes only as its output is read:
// more than `most` bytes of output end it with a RangeError as soon as
// they are out, with no more of `slices` taken. (An input given whole is
// made into all of its output before the first of it can be counted.)
async function transformSlices(stream, slices, most = Infinity) {
    const writer = stream.writable.getWriter();
    const reader = stream.readable.getReader();
    let stopped = false;
    const writing = (async () => {
        for (const slice of slices) {
            if (stopped) return;
            await writer.write(slice);
        }
        await writer.close();
    })();
    // (A slice that cannot be had, or written, ends the reading too.)
    writing.catch((error) => writer.abort(error).catch(() => {}));
    const parts = [];
    let size = 0;
    try {
        for (;;) {
            const { done, value } = await reader.read();
            if (done) break;
            size += value.length;
            if (size > most) throw new RangeError("its compressed input unpacks to more than a link can give");
            parts.push(value);
        }
        await writing;
    } catch (error) {
        stopped = true;
        reader.cancel().catch(() => {});
        throw error;
    }
    const bytes = new Uint8Array(size);
    let at = 0;
    for (const part of parts) {
        bytes.set(part, at);
        at += part.length;
    }
    return bytes;
}

// An exercise, that a link gives after its entries: the steps at which
// the learner is asked (a step is a step's number as the view's is, 1 to
// STEP_MOST), in the order of the steps, one ask a step at most, 1 to
// ASKS_MOST of them; what is asked at each: "line", the line that runs
// after the step, "output", what the program writes at it, or
// { variable: NAME }, what NAME holds after it (a C identifier of at most
// NAME_MOST characters, perhaps with an index: a[1]); a note for some of
// the asks, shown with the question, of 1 to NOTE_MOST characters (code
// points), with no line break; and `pass`, how many questions answered
// right the first time pass, 0 to the number of asks (all of them where
// it is not given). In a link each part is begun by an &, the asks first,
// then the notes, then the pass mark, and read in that order only:
//
//   &ask=STEP,line   &ask=STEP,output   &ask=STEP,value,NAME
//   &note=STEP,TEXT                     (STEP one that is asked)
//   &pass=N                             (link() always writes it)
//
// NAME and TEXT are written as an entry's text is (a[1] is a%5B1%5D),
// and so the & that begins a part is in neither form of the entries nor
// in the exercise's texts. An exercise's part of a link is EXERCISE_MOST
// characters at most, where every ask asks for a name of NAME_MOST
// characters, with an index of nine digits, and has a note of NOTE_MOST
// characters, each of four bytes of UTF-8, each byte a %XX; one longer is
// refused before any of it is read. (With notes of letters, it is under
// 40 KB.)

/**
 * What an exercise asks at a step: the line that runs after the step,
 * what the program writes at it, or what a variable holds after it.
 * @typedef {"line" | "output" | { variable: string }} What
 */
/**
 * An exercise's question at a step, with its note, if it has one.
 * @typedef {{ step: number, what: What, note?: string }} Ask
 */
/**
 * An exercise, as parse() gives it; link() takes it without `pass` too.
 * @typedef {{ ask: Ask[], pass: number }} Exercise
 */

export const STEP_MOST = 999999999;
export const ASKS_MOST = 100;
export const NAME_MOST = 63;
export const NOTE_MOST = 280;
export const EXERCISE_MOST =
    ASKS_MOST *
        (`&ask=${STEP_MOST},value,`.length +
            NAME_MOST +
            `%5B${STEP_MOST}%5D`.length +
            `&note=${STEP_MOST},`.length +
            12 * NOTE_MOST) +
    `&pass=${ASKS_MOST}`.length;

const STEP = /^[1-9][0-9]{0,8}$/;
const NAME = new RegExp(`^[A-Za-z_][A-Za-z0-9_]{0,${NAME_MOST - 1}}(?:\\[(?:0|[1-9][0-9]{0,8})\\])?$`);
const NAME_RULE = `a C identifier of at most ${NAME_MOST} characters, perhaps with an index`;
const NO_ASKS = `it asks nothing: an exercise has 1 to ${ASKS_MOST} asks`;
const NO_VIEW = "a step to open the view at, which an exercise's link does not have";
const asks = (count) => `${count} ask${count === 1 ? "" : "s"}`;

/**
 * Whether `value` is an object of named values (not null, not an array).
 * @param {unknown} value
 * @returns {value is Record<string, unknown>}
 */
const isRecord = (value) => typeof value === "object" && value !== null && !Array.isArray(value);

// A value that the page's code handed over, in what is said of it: a text
// quoted, a number or the like as JavaScript writes it, anything else by
// its kind.
function shown(value) {
    if (typeof value === "string") return quoted(value);
    if (value === null || ["number", "boolean", "undefined"].includes(typeof value)) return String(value);
    if (Array.isArray(value)) return "an array";
    return typeof value === "object" ? "an object" : `a ${typeof value}`;
}

// Throws an Error that says what is wrong with `exercise` where it is not
// an exercise as link() takes it: { ask: [{ step, what, note? }], pass? }
// by the rules above, with no other keys (one mistyped would be lost from
// the link); the same exercises as parse() reads.
/**
 * @param {unknown} exercise
 * @returns {asserts exercise is { ask: Ask[], pass?: number }}
 */
export function checkExercise(exercise) {
    if (!isRecord(exercise)) {
        throw new Error(`the exercise is ${shown(exercise)}, where an object of ask and pass must be`);
    }
    const stranger = Object.keys(exercise).find((key) => key !== "ask" && key !== "pass");
    if (stranger !== undefined) throw new Error(`the exercise has ${quoted(stranger)}, which is none of ask and pass`);
    const { ask, pass } = exercise;
    if (!Array.isArray(ask)) throw new Error(`its ask is ${shown(ask)}, where an array of asks must be`);
    if (ask.length === 0) throw new Error(NO_ASKS);
    if (ask.length > ASKS_MOST) {
        throw new Error(`it has ${ask.length} asks, over the ${ASKS_MOST} that an exercise can have`);
    }
    ask.forEach((one, i) => checkAsk(one, i, ask[i - 1]?.step));
    if (pass !== undefined && (typeof pass !== "number" || !Number.isInteger(pass) || pass < 0 || pass > ask.length)) {
        throw new Error(
            `its pass mark is ${shown(pass)}, where a whole number from 0 to ${ask.length}, ` +
                "its number of asks, must be",
        );
    }
}

// Throws an Error that says what is wrong with `one`, the ask at `i`,
// after an ask at step `before` (undefined for the first).
function checkAsk(one, i, before) {
    const where = `its ask[${i}]`;
    if (!isRecord(one)) throw new Error(`${where} is ${shown(one)}, where an object of step, what and note must be`);
    const stranger = Object.keys(one).find((key) => !["step", "what", "note"].includes(key));
    if (stranger !== undefined) {
        throw new Error(`${where} has ${quoted(stranger)}, which is none of step, what and note`);
    }
    const { step, what, note } = one;
    if (typeof step !== "number" || !Number.isInteger(step) || step < 1 || step > STEP_MOST) {
        throw new Error(
            `${where} is at step ${shown(step)}, where a step's number must be: a whole number from 1 to ${STEP_MOST}`,
        );
    }
    if (step === before) {
        throw new Error(`${where} is at step ${step}, as ask[${i - 1}] is, where a step has one ask at most`);
    }
    if (before !== undefined && step < before) {
        throw new Error(
            `${where} is at step ${step}, after ask[${i - 1}] at step ${before}, ` +
                "where the asks go in the order of their steps",
        );
    }
    if (what !== "line" && what !== "output") {
        if (!isRecord(what)) {
            throw new Error(`${where} asks ${shown(what)}, where "line", "output" or { variable: NAME } must be`);
        }
        const other = Object.keys(what).find((key) => key !== "variable");
        if (other !== undefined) {
            throw new Error(`${where}'s what has ${quoted(other)}, where { variable: NAME } has no other key`);
        }
        if (typeof what.variable !== "string" || !NAME.test(what.variable)) {
            throw new Error(
                `${where} asks for the variable ${shown(what.variable)}, where a variable's name must be ` +
                    `${NAME_RULE}: a[1]`,
            );
        }
    }
    if (note === undefined) return;
    if (typeof note !== "string") throw new Error(`${where} has the note ${shown(note)}, where a text must be`);
    if (note === "") throw new Error(`${where} has a note with no text`);
    let length = 0;
    for (const c of note) {
        if (c === "\n" || c === "\r") {
            throw new Error(`${where} has a note with ${quoted(c)}, a line break, which a note cannot hold`);
        }
        if (/[\uD800-\uDFFF]/u.test(c)) {
            throw new Error(`${where} has a note with ${quoted(c)}, half of a character's UTF-16, which is no text`);
        }
        length++;
    }
    if (length > NOTE_MOST) {
        throw new Error(
            `${where} has a note of ${length} characters, ${quoted(note)}, over the ${NOTE_MOST} that one can have`,
        );
    }
}

// The part of a link that `exercise` is, as link() writes it after the
// entries: what it holds written as it is, whether checkExercise() takes
// it or not (link() has it checked first), its pass mark always.
/**
 * @param {{ ask: Ask[], pass?: number }} exercise
 * @returns {string}
 */
export function exercisePart({ ask, pass = ask.length }) {
    const asked = ask.map(
        ({ step, what }) => `&ask=${step},${typeof what === "string" ? what : `value,${encodeText(what.variable)}`}`,
    );
    const notes = ask.flatMap(({ step, note }) => (note === undefined ? [] : [`&note=${step},${encodeText(note)}`]));
    return [...asked, ...notes, `&pass=${pass}`].join("");
}

// The number of a step written as `text`, in the part of an exercise
// that `whose` (an ask's, a note's) says.
function stepOf(text, whose) {
    if (!STEP.test(text)) {
        throw new Error(
            `it has ${quoted(text)} where ${whose} step must be: a number from 1 to ${STEP_MOST}, with no leading 0`,
        );
    }
    return Number(text);
}

// The exercise that `text`, a fragment's & and all that follows it,
// writes, its pass mark given; throws an Error that says what is wrong,
// and quotes where.
/**
 * @param {string} text
 * @returns {Exercise}
 */
function exerciseOf(text) {
    if (text.length > EXERCISE_MOST) {
        throw new Error(`its exercise is over the ${EXERCISE_MOST} characters that one can have`);
    }
    const parts = text.slice(1).split("&");
    // (A note's text may end as a view's step does.)
    const view = /@[1-9][0-9]{0,8}$/.exec(parts.at(-1));
    if (view !== null && !parts.at(-1).startsWith("note=")) throw new Error(`it has ${quoted(view[0])}, ${NO_VIEW}`);
    /** @type {Ask[]} */
    const ask = [];
    let noted = 0; // the step of the last note, 0 before the first
    /** @type {number | null} */
    let pass = null;
    let passPart = "";
    for (const [i, part] of parts.entries()) {
        if (part === "") {
            if (i === parts.length - 1) throw new Error('it is cut short: it ends with "&", where a part must follow');
            throw new Error('it has "&&", where a part must follow each &');
        }
        const whole = quoted(`&${part}`);
        const equals = part.indexOf("=");
        const kind = equals === -1 ? part : part.slice(0, equals);
        if (!["ask", "note", "pass"].includes(kind)) {
            throw new Error(
                `it has ${quoted(`&${kind}${equals === -1 ? "" : "="}`)}, ` +
                    "which is none of an exercise's parts: ask=, note= and pass=",
            );
        }
        const value = equals === -1 ? "" : part.slice(equals + 1);
        if (value === "") {
            throw new Error(`it is cut short: ${whole} ends before its ${kind === "pass" ? "number" : "step"}`);
        }
        if (kind === "pass") {
            if (pass !== null) throw new Error(`it has a second pass mark, ${whole}`);
            if (!/^(?:0|[1-9][0-9]*)$/.test(value)) {
                throw new Error(
                    `it has ${quoted(value)} where its pass mark must be: a number from 0 to its number of asks, ` +
                        "with no leading 0",
                );
            }
            pass = Number(value);
            passPart = whole;
            continue;
        }
        if (pass !== null) {
            throw new Error(
                `it has ${whole} after its pass mark, ${kind === "ask" ? "where the asks come first" : "which comes last"}`,
            );
        }
        const comma = value.indexOf(",");
        const stepText = comma === -1 ? value : value.slice(0, comma);
        const rest = value.slice(comma + 1);
        if (kind === "ask") {
            if (noted !== 0) throw new Error(`it has ${whole} after its notes, where the asks come first`);
            if (ask.length === ASKS_MOST) {
                throw new Error(`it has ${whole} after ${ASKS_MOST} asks, the most that an exercise can have`);
            }
            const step = stepOf(stepText, "an ask's");
            const head = quoted(`&ask=${stepText}`);
            const before = ask.at(-1)?.step;
            if (step === before) throw new Error(`it has ${head} twice, where a step has one ask at most`);
            if (before !== undefined && step < before) {
                throw new Error(
                    `it has ${head} after ${quoted(`&ask=${before}`)}, where the asks go in the order of their steps`,
                );
            }
            if (comma === -1) throw new Error(`it is cut short: ${head} ends before what it asks`);
            ask.push({ step, what: whatOf(rest, stepText) });
            continue;
        }
        if (ask.length === 0) throw new Error(`it has ${whole} before any ask, where the asks come first`);
        const step = stepOf(stepText, "a note's");
        const head = quoted(`&note=${stepText}`);
        if (step === noted) throw new Error(`it has ${head} twice, where a step has one note at most`);
        if (step < noted) {
            throw new Error(
                `it has ${head} after ${quoted(`&note=${noted}`)}, where the notes go in the order of their steps`,
            );
        }
        const asked = ask.find((one) => one.step === step);
        if (asked === undefined) throw new Error(`it has ${head}, a note for a step that it does not ask`);
        if (comma === -1) throw new Error(`it is cut short: ${head} ends before its text`);
        if (rest === "") throw new Error(`it has ${quoted(`&note=${stepText},`)}, a note with no text`);
        const note = textOfPiece(rest, "a line break, which a note cannot hold");
        const length = [...note].length;
        if (length > NOTE_MOST) {
            throw new Error(`it has ${whole}, a note of ${length} characters, over the ${NOTE_MOST} that one can have`);
        }
        asked.note = note;
        noted = step;
    }
    if (ask.length === 0) throw new Error(NO_ASKS);
    if (pass !== null && pass > ask.length) {
        throw new Error(`it has ${passPart}, a pass mark over its ${asks(ask.length)}`);
    }
    return { ask, pass: pass ?? ask.length };
}

// What an ask at `stepText` asks, written as `text` (what follows its
// step's comma).
/**
 * @param {string} text
 * @param {string} stepText
 * @returns {What}
 */
function whatOf(text, stepText) {
    if (text === "line" || text === "output") return text;
    if (text === "value" || text === "value,") {
        throw new Error(`it is cut short: ${quoted(`&ask=${stepText},${text}`)} ends before the variable's name`);
    }
    if (!text.startsWith("value,")) {
        throw new Error(
            `it has ${quoted(text)} where what an ask asks must be: line, output, or value and a variable's name`,
        );
    }
    const written = text.slice("value,".length);
    const variable = textOfPiece(written, "a line break, which a variable's name cannot hold");
    if (!NAME.test(variable)) {
        throw new Error(`it has ${quoted(written)} where a variable's name must be ${NAME_RULE}: a%5B1%5D for a[1]`);
    }
    return { variable };
}

// The fragment for `program` given `entries` (as run.js keeps them), and,
// when `view` is a step's number, open on the view at that step; or, with
// `exercise` (view null), that exercise after the entries. Throws an
// Error that says what is wrong with an exercise that checkExercise()
// refuses, and with a view given beside one.
/**
 * @param {string} program
 * @param {import("./entries.js").Entry[]} entries
 * @param {number | null} view
 * @param {{ ask: Ask[], pass?: number } | null} exercise
 * @returns {Promise<string>}
 */
export async function link(program, entries, view = null, exercise = null) {
    if (exercise !== null) {
        if (view !== null) throw new Error(`an exercise's link has no view's step, where ${shown(view)} is given`);
        checkExercise(exercise);
    }
    const body = readable(entries);
    const at = exercise !== null ? exercisePart(exercise) : view === null ? "" : `@${view}`;
    if (body === "") return at === "" ? `#${program}` : `#${program}:${at}`;
    if (body.length > READABLE) {
        const packed = base64url(await transformSlices(new CompressionStream("deflate-raw"), [encoder.encode(body)]));
        if (packed.length < body.length) return `#${program}=${packed}${at}`;
    }
    return `#${program}:${body}${at}`;
}

// A fragment's body without the view's step that ends it, and the step
// (null when it has none): @ and a number, after the last entry's key (an
// entry's text that is still to end with its key is not one).
function viewOf(body, form) {
    const [, rest, at] = /^(.*?)@([1-9][0-9]{0,8})$/s.exec(body) ?? [];
    if (at === undefined || (form === ":" && rest !== "" && !/[/!~]$/.test(rest))) return [body, null];
    return [rest, Number(at)];
}

// What a fragment asks for: { program, entries }, with `program` one of
// `programs` (null for a fragment that names none), and `view`, the step
// to open the view at, where it asks for one, or `exercise`, as link()
// takes it (its pass mark given), where it has one; throws an Error that
// says what is wrong with it.
/**
 * @param {string} hash
 * @param {string[]} programs
 * @returns {Promise<{ program: string | null, entries: import("./entries.js").Entry[], view?: number, exercise?: Exercise }>}
 */
export async function parse(hash, programs) {
    if (hash === "" || hash === "#") return { program: null, entries: [] };
    const [, program, form, whole = ""] = FRAGMENT.exec(hash) ?? [];
    if (program === undefined) {
        const name = /^#([a-z]+)/.exec(hash)?.[1];
        if (name === undefined) throw new Error(`it begins with ${quoted(hash)} where a program's name must be`);
        throw new Error(
            `it has ${quoted(near(hash, name.length + 1, 1))} after ${quoted(name)}, ` +
                "where only : or = can follow a program's name",
        );
    }
    if (!programs.includes(program)) {
        throw new Error(`it names ${quoted(program)}, not a program of this page`);
    }
    // (An & is in neither form of the entries: it begins an exercise.)
    const amp = whole.indexOf("&");
    if (amp === -1) {
        const [body, view] = viewOf(whole, form);
        const entries = await entriesIn(body, form);
        return view === null ? { program, entries } : { program, entries, view };
    }
    const exercise = exerciseOf(whole.slice(amp));
    const [body, view] = viewOf(whole.slice(0, amp), form);
    if (view !== null) throw new Error(`it has ${quoted(`@${view}`)}, ${NO_VIEW}`);
    return { program, entries: await entriesIn(body, form), exercise };
}

// The entries of a fragment's body of `form` (: or =).
async function entriesIn(body, form) {
    if (form !== "=") return entriesOf(body);
    const stranger = body.search(/[^A-Za-z0-9_-]/);
    if (stranger !== -1) {
        throw new Error(
            `it has ${quoted(near(body, stranger, 1))} in its compressed input, ` +
                "which holds only letters, digits, - and _",
        );
    }
    let text;
    try {
        // (No readable form that the bound holds is longer than three
        // characters a byte: a compact form that inflates past it is
        // refused as it inflates, whatever it would inflate to.)
        const inflated = await transformSlices(new DecompressionStream("deflate-raw"), fromBase64url(body), 3 * MOST);
        text = new TextDecoder("utf-8", { fatal: true, ignoreBOM: true }).decode(inflated);
    } catch (error) {
        throw error instanceof RangeError ? error : new Error("its compressed input is cut short or changed");
    }
    return entriesOf(text);
}
