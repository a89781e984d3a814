// The address of a dialogue: its fragment names the program and holds
// the steps that it was given, so that the page opens on the program and
// types them again. Browsers send no fragment to a server.
//
//   #findkey                 the program alone, as the page opens on it
//   #findkey:3/7/45/9/       the readable form: each step's text, then its key
//   #findkey=BASE64URL       the compact form, for long input: the readable
//                            form's text, compressed (raw DEFLATE)
//
// In the readable form letters, digits and - . _ , ; : @ ' ( ) * $ ? stand
// for themselves, + is a space, and any other character is written as the
// %XX of its UTF-8 bytes; a step ends with its key: / for Enter, ! for
// Ctrl-D (text handed over without a newline; at an empty line, the end
// of input), ~ for Ctrl-C, which only the last step can have. A step's
// text holds no newline (a newline is an Enter). What the steps give the
// program counts against the input's bound (GIVEN, which run.js keeps
// to): a link over it is refused, as is one that is cut short or that is
// not of this form, and nothing of it is run.
//
// Relies on: line-discipline.js for the bound; the platform's
// CompressionStream and DecompressionStream.
import { BOUND } from "./line-discipline.js";

// The longest readable form kept as it is: a longer one is compressed,
// where that makes it shorter.
export const READABLE = 1024;

// The most that a dialogue's steps give, in UTF-8 bytes, each key
// counted as one: as much as the line discipline holds at once.
export const GIVEN = BOUND;

const encoder = new TextEncoder();

// The bytes that a step counts for: its text's, and one for its key.
export const stepBytes = (step) => encoder.encode(step.slice(0, -1)).length + 1;

const KEYS = { "\n": "/", "\x04": "!", "\x03": "~" };
const STEPS = { "/": "\n", "!": "\x04", "~": "\x03" };
const SAFE = /[A-Za-z0-9\-._,;:@'()*$?]/;
const hex = (byte) => `%${byte.toString(16).toUpperCase().padStart(2, "0")}`;

// A step's text in the readable form.
function written(text) {
    let out = "";
    for (const c of text) {
        if (SAFE.test(c)) out += c;
        else if (c === " ") out += "+";
        else for (const byte of encoder.encode(c)) out += hex(byte);
    }
    return out;
}

// The readable form of `steps` (strings, each ending with its key).
export const readable = (steps) => steps.map((step) => written(step.slice(0, -1)) + KEYS[step.at(-1)]).join("");

// The steps of a readable form; throws an Error that says what is wrong.
export function stepsOf(body) {
    const steps = [];
    let bytes = [];
    let text = "";
    let given = 0;
    const decoder = new TextDecoder("utf-8", { fatal: true });
    const flush = () => {
        try {
            text += decoder.decode(new Uint8Array(bytes));
        } catch {
            throw new Error("its %XX bytes are not UTF-8 text");
        }
        bytes = [];
    };
    for (let at = 0; at < body.length; at++) {
        const c = body[at];
        if (c === "%") {
            const pair = body.slice(at + 1, at + 3);
            if (!/^[0-9A-Fa-f]{2}$/.test(pair)) throw new Error(`a % not followed by two hexadecimal digits at ${at}`);
            bytes.push(parseInt(pair, 16));
            at += 2;
            continue;
        }
        flush();
        if (SAFE.test(c)) {
            text += c;
        } else if (c === "+") {
            text += " ";
        } else if (STEPS[c] !== undefined) {
            if (/[\r\n]/.test(text)) throw new Error("a step holds a newline");
            if (steps.at(-1)?.endsWith("\x03")) throw new Error("a step after a Ctrl-C");
            const step = text + STEPS[c];
            given += stepBytes(step);
            if (given > GIVEN) throw new Error(`its input is over the bound of ${GIVEN} bytes`);
            steps.push(step);
            text = "";
        } else {
            throw new Error(`the character ${JSON.stringify(c)} at ${at}`);
        }
    }
    flush();
    if (text !== "") throw new Error("it is cut short: its last step has no key");
    return steps;
}

function base64url(bytes) {
    let binary = "";
    for (let at = 0; at < bytes.length; at += 4096) binary += String.fromCharCode(...bytes.subarray(at, at + 4096));
    return btoa(binary).replace(/\+/g, "-").replace(/\//g, "_").replace(/=/g, ""); // (= is only padding)
}

async function through(stream, bytes, most = Infinity) {
    const reader = new Blob([bytes]).stream().pipeThrough(stream).getReader();
    const parts = [];
    let size = 0;
    for (;;) {
        const { done, value } = await reader.read();
        if (done) break;
        size += value.length;
        if (size > most) {
            reader.cancel().catch(() => {});
            throw new RangeError(`its compact form inflates to more than the bound's readable form (${most} characters)`);
        }
        parts.push(value);
    }
    return new Uint8Array(await new Blob(parts).arrayBuffer());
}

// The fragment for `program` given `steps` (as run.js keeps them).
export async function link(program, steps) {
    const body = readable(steps);
    if (body === "") return `#${program}`;
    if (body.length > READABLE) {
        const packed = base64url(await through(new CompressionStream("deflate-raw"), encoder.encode(body)));
        if (packed.length < body.length) return `#${program}=${packed}`;
    }
    return `#${program}:${body}`;
}

// A fragment: the program's name, then its form's mark and body, if any.
const FRAGMENT = /^#([a-z]+)(?:([:=])(.*))?$/s;

// The name of the program that a fragment names, whatever else it holds:
// "" when it names none.
export const named = (hash) => FRAGMENT.exec(hash)?.[1] ?? "";

// What a fragment asks for: { program, steps }, with `program` one of
// `programs` (null for a fragment that names none); throws an Error that
// says what is wrong with it.
export async function read(hash, programs) {
    if (hash === "" || hash === "#") return { program: null, steps: [] };
    const [, program, form, body] = FRAGMENT.exec(hash) ?? [];
    if (program === undefined) throw new Error("it names no program");
    if (!programs.includes(program)) throw new Error(`it names no program of this page: ${program}`);
    if (form !== "=") return { program, steps: stepsOf(body ?? "") };
    if (!/^[A-Za-z0-9_-]*$/.test(body)) throw new Error("its compact form holds a character that base64url does not");
    let text;
    try {
        const packed = Uint8Array.from(atob(body.replace(/-/g, "+").replace(/_/g, "/")), (c) => c.charCodeAt(0));
        // (No readable form that the bound holds is longer than three
        // characters a byte: a compact form that inflates past it is
        // refused as it inflates, whatever it would inflate to.)
        text = new TextDecoder().decode(await through(new DecompressionStream("deflate-raw"), packed, 3 * GIVEN));
    } catch (error) {
        throw error instanceof RangeError ? error : new Error("its compact form is cut short or changed");
    }
    return { program, steps: stepsOf(text) };
}
