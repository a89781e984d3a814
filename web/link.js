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

// The entries of a readable form; throws an Error that says what is wrong,
// and quotes where.
function entriesOf(body) {
    const entries = [];
    let text = "";
    let given = 0;
    let start = 0; // where the entry being read begins
    // (A mark of byte order is text as any other: it is kept.)
    const decoder = new TextDecoder("utf-8", { fatal: true, ignoreBOM: true });
    for (let at = 0; at < body.length;) {
        if (entries.at(-1)?.endsWith("\x03")) {
            throw new Error(`it has ${quoted(body.slice(at))} after its ~ (Ctrl-C), which must come last`);
        }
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
                    throw new Error(`it has ${quoted(body.slice(at, at + 3))}, ${LINE_BREAK}`);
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
        at += c.length;
        if (SAFE.test(c)) {
            text += c;
        } else if (c === "+") {
            text += " ";
        } else if (KEYS[c] !== undefined) {
            const entry = text + KEYS[c];
            given += bytesOf(entry);
            if (given > MOST) throw new Error(`its input is over the ${MOST} bytes that a link can give`);
            entries.push(entry);
            text = "";
            start = at;
        } else if (c === "\n" || c === "\r") {
            throw new Error(`it has ${quoted(c)}, ${LINE_BREAK}`);
        } else if (/[\uD800-\uDFFF]/.test(c)) {
            throw new Error(`it has ${quoted(c)}, half of a character's UTF-16, which is no text`);
        } else {
            throw new Error(`it has ${quoted(c)}, which must be written as ${encodeText(c)}`);
        }
    }
    if (start < body.length) {
        throw new Error(`it is cut short: its last line, ${quoted(body.slice(start), true)}, has no key`);
    }
    return entries;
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

// The fragment for `program` given `entries` (as run.js keeps them), and,
// when `view` is a step's number, open on the view at that step.
/**
 * @param {string} program
 * @param {import("./entries.js").Entry[]} entries
 * @param {number | null} view
 * @returns {Promise<string>}
 */
export async function link(program, entries, view = null) {
    const body = readable(entries);
    const at = view === null ? "" : `@${view}`;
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
// to open the view at, where it asks for one; throws an Error that says
// what is wrong with it.
/**
 * @param {string} hash
 * @param {string[]} programs
 * @returns {Promise<{ program: string | null, entries: import("./entries.js").Entry[], view?: number }>}
 */
export async function parse(hash, programs) {
    const asked = await parseEntries(hash, programs);
    return asked.view === null ? { program: asked.program, entries: asked.entries } : asked;
}

async function parseEntries(hash, programs) {
    if (hash === "" || hash === "#") return { program: null, entries: [], view: null };
    const [, program, form, whole] = FRAGMENT.exec(hash) ?? [];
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
    const [body, view] = viewOf(whole ?? "", form);
    if (form !== "=") return { program, entries: entriesOf(body), view };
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
    return { program, entries: entriesOf(text), view };
}
