// The address of a dialogue: a table of inputs, each made into its link
// and read back, with the form that it takes; links that cannot be read,
// with what is said of them; compact forms inflated a slice at a time:
// one that would inflate without end refused having taken a few slices,
// forms at the bound's edge, and forms of each length across the edges
// of the slices; and, with fast-check (from the folder that
// DIALOGUES_NODE_MODULES names), that any entries the bound holds come
// back from their link unchanged, and that no fragment reads as entries
// that the bound would refuse. Then exercises: a table of them made into
// their links, as written, and read back; links of exercises that cannot
// be read, and exercises that link() refuses, with what is said of each;
// the longest that the bound holds; and, with fast-check, that any
// exercise comes back from its link unchanged, and that link() and
// parse() take the same exercises. The programs' names are those of the
// top-level programs.json.
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { createRequire } from "node:module";
import path from "node:path";
import { test } from "node:test";
import { constants, deflateRawSync } from "node:zlib";

import { holdsMore, named } from "../../web/fragment.js";
import {
    ASKS_MOST,
    EXERCISE_MOST,
    NAME_MOST,
    NOTE_MOST,
    READABLE,
    DEFLATE_SLICE_BYTES,
    STEP_MOST,
    checkExercise,
    exercisePart,
    link,
    parse,
    readable,
} from "../../web/link.js";
import { END, ENTER, INTERRUPT, MOST, bytesOf, keyOf, textOf } from "../../web/entries.js";

const fc = createRequire(path.join(process.env.DIALOGUES_NODE_MODULES, "resolve"))("fast-check");
const PROGRAMS = JSON.parse(readFileSync(new URL("../../programs.json", import.meta.url), "utf8")).map((p) => p.name);
const total = (entries) => entries.reduce((sum, entry) => sum + bytesOf(entry), 0);

// Entries of one line each, filling the bound to the byte.
const whole = (() => {
    const entries = Array.from({ length: MOST / 1024 - 1 }, (_, i) => `${String(i).padStart(1023, "7")}\n`);
    entries.push(`${"x".repeat(1022)}\x04`, "\x04");
    return entries;
})();

const CASES = [
    // name, program, entries, the fragment (or a pattern of it)
    ["no input", "findkey", [], "#findkey"],
    ["findkey 3, 7, 45, 9", "findkey", ["3\n", "7\n", "45\n", "9\n"], "#findkey:3/7/45/9/"],
    ["one line", "spaceamp", ["a b c\n"], "#spaceamp:a+b+c/"],
    ["an empty line", "spaceamp", ["\n"], "#spaceamp:/"],
    ["no final newline: Ctrl-D after text, then the end", "spaceamp", ["a b\x04", "\x04"], "#spaceamp:a+b!!"],
    ["the end of input", "findkey", ["2\n", "\x04"], "#findkey:2/!"],
    ["Ctrl-C with text typed", "findkey", ["3\n", "12\x03"], "#findkey:3/12~"],
    ["Ctrl-C at an empty line", "findkey", ["\x03"], "#findkey:~"],
    ["the form's own marks, as text", "spaceamp", ["/!~+% #&=\n"], "#spaceamp:%2F%21%7E%2B%25+%23%26%3D/"],
    ["multi-byte text", "spaceamp", ["\u00e9 \u20ac \u{1F600}\n"], "#spaceamp:%C3%A9+%E2%82%AC+%F0%9F%98%80/"],
    ["NUL and other control bytes", "spaceamp", ["\0\x01\x04\x1b\x7f\t\n"], "#spaceamp:%00%01%04%1B%7F%09/"],
    [
        "a readable form at its length",
        "spaceamp",
        [`${"a".repeat(READABLE - 1)}\n`],
        `#spaceamp:${"a".repeat(READABLE - 1)}/`,
    ],
    ["a longer one that compresses", "spaceamp", [`${"a".repeat(READABLE)}\n`], /^#spaceamp=[A-Za-z0-9_-]+$/],
    ["the whole bound", "findkey", whole, /^#findkey=[A-Za-z0-9_-]+$/],
];

for (const [name, program, entries, form] of CASES) {
    test(`a link: ${name}`, async () => {
        const made = await link(program, entries);
        if (form instanceof RegExp) assert.match(made, form);
        else assert.equal(made, form);
        assert.equal(named(made), program);
        assert.deepEqual(await parse(made, PROGRAMS), { program, entries });
    });
}

test("the whole bound fills it to the byte", () => assert.equal(total(whole), MOST));

// The view of the program at a step: @ and its number after the last key.
const VIEWS = [
    // name, program, entries, the view's step, the fragment (or a pattern of it)
    ["findkey 3, 7, 45, 9 at step 12", "findkey", ["3\n", "7\n", "45\n", "9\n"], 12, "#findkey:3/7/45/9/@12"],
    ["no input, at the first step", "charsum", [], 1, "#charsum:@1"],
    ["a last entry ended by Ctrl-D", "spaceamp", ["a b\x04", "\x04"], 7, "#spaceamp:a+b!!@7"],
    ["an entry whose text is an @ and a number", "spaceamp", ["@12\n"], 3, "#spaceamp:@12/@3"],
    ["a compact form", "spaceamp", [`${"a".repeat(READABLE)}\n`], 40, /^#spaceamp=[A-Za-z0-9_-]+@40$/],
];
for (const [name, program, entries, view, form] of VIEWS) {
    test(`a link to the view: ${name}`, async () => {
        const made = await link(program, entries, view);
        if (form instanceof RegExp) assert.match(made, form);
        else assert.equal(made, form);
        assert.equal(named(made), program);
        assert.deepEqual(await parse(made, PROGRAMS), { program, entries, view });
    });
}

test("an @ that is an entry's text, not the view's step, is read as before", async () => {
    assert.deepEqual(await parse("#spaceamp:@12/", PROGRAMS), { program: "spaceamp", entries: ["@12\n"] });
    await assert.rejects(parse("#findkey:3@12", PROGRAMS), /cut short: its last line, "3@12", has no key/);
    await assert.rejects(parse("#findkey:3/@0", PROGRAMS), /cut short/);
});

// The compact form of `text`, a readable form or not, as DEFLATE makes it
// (stored: in blocks kept as they are, each of at most 65,535 bytes).
const compact = (program, text, stored = false) =>
    `#${program}=${deflateRawSync(Buffer.from(text), { level: stored ? 0 : 6 }).toString("base64url")}`;
const fragmentOf = (program, deflated) => `#${program}=${Buffer.from(deflated).toString("base64url")}`;
const SAID = (what) => `it has ${what}, which must be written as `;
const OVER = `its input is over the ${MOST} bytes that a link can give`;
// What parse() gives, or the error that it throws.
const refusal = (hash) => parse(hash, PROGRAMS).catch((error) => error);

// Read as the address gives them, by hand or cut short, or as a compact
// form holds them; with what is said of each, whole.
const BAD = [
    // name, fragment, what is said
    ["cut short in an entry", "#findkey:3/7/4", 'it is cut short: its last line, "4", has no key'],
    [
        "cut short in a long line, its end quoted",
        `#findkey:3/${"1234567890".repeat(3)}`,
        'it is cut short: its last line, "…12345678901234567890", has no key',
    ],
    ["cut short in a %XX", "#spaceamp:a%2", 'it has "%2" where a % must be followed by two hexadecimal digits'],
    [
        "a % before what is not hexadecimal",
        "#spaceamp:a%G1/",
        'it has "%G1" where a % must be followed by two hexadecimal digits',
    ],
    [
        "a % before a bidirectional control, from a compact form",
        compact("spaceamp", "%\u202E1/"),
        'it has "%" U+202E "1" where a % must be followed by two hexadecimal digits',
    ],
    ["bytes that are not UTF-8", "#spaceamp:%C3/", 'it has "%C3", bytes that are not UTF-8 text'],
    [
        "a sequence cut short after a character",
        "#spaceamp:%C3%A9%E2%82b/",
        'it has "%E2%82", bytes that are not UTF-8 text',
    ],
    ["a lone continuation byte", "#spaceamp:%C3%A9%82%41/", 'it has "%82", bytes that are not UTF-8 text'],
    [
        "a newline inside an entry",
        "#spaceamp:a%0Ab/",
        'it has "%0A", a line break, inside a line: a line ends with / for Enter instead',
    ],
    [
        "a carriage return, in small letters",
        "#spaceamp:a%0db/",
        'it has "%0d", a line break, inside a line: a line ends with / for Enter instead',
    ],
    [
        "a newline as it is, from a compact form",
        compact("spaceamp", "a\nb/"),
        "it has U+000A, a line break, inside a line: a line ends with / for Enter instead",
    ],
    [
        "a carriage return as it is, from a compact form",
        compact("spaceamp", "a\rb/"),
        "it has U+000D, a line break, inside a line: a line ends with / for Enter instead",
    ],
    ["an entry after Ctrl-C", "#findkey:1~2/", 'it has "2/" after its ~ (Ctrl-C), which must come last'],
    ["text after Ctrl-C with no key", "#findkey:1~2", 'it has "2" after its ~ (Ctrl-C), which must come last'],
    ["a space as it is", "#findkey:3 7/", `${SAID('" "')}+`],
    ["a character that the form has not", "#spaceamp:a=b/", `${SAID('"="')}%3D`],
    ["a right-to-left override, from a compact form", compact("spaceamp", "a\u202Eb/"), `${SAID("U+202E")}%E2%80%AE`],
    [
        "a mark of byte order at the start of a compact form",
        compact("spaceamp", "\uFEFFa/"),
        `${SAID("U+FEFF")}%EF%BB%BF`,
    ],
    ["an isolate of direction, from a compact form", compact("spaceamp", "\u2067x/"), `${SAID("U+2067")}%E2%81%A7`],
    ["a separator of lines, from a compact form", compact("spaceamp", "\u2028/"), `${SAID("U+2028")}%E2%80%A8`],
    ["a space that does not break, from a compact form", compact("spaceamp", "\u00A0/"), `${SAID("U+00A0")}%C2%A0`],
    [
        "a mark that would sit on the quote, from a compact form",
        compact("spaceamp", "\u0301/"),
        `${SAID("U+0301")}%CC%81`,
    ],
    ["a quote, from a compact form", compact("spaceamp", '"/'), `${SAID("U+0022")}%22`],
    [
        "a letter of a right-to-left script, from a compact form",
        compact("spaceamp", "\u05D0/"),
        `${SAID('"\u05D0"')}%D7%90`,
    ],
    ["half of a surrogate pair", "#spaceamp:a\uD800/", "it has U+D800, half of a character's UTF-16, which is no text"],
    [
        "a character beyond the 16 bits, from a compact form",
        compact("spaceamp", "\u{1F600}/"),
        `${SAID('"\u{1F600}"')}%F0%9F%98%80`,
    ],
    ["an unknown program", "#ls:1/", 'it names "ls", not a program of this page'],
    [
        "an unknown program of a long name",
        `#${"abcdefghij".repeat(3)}:1/`,
        'it names "abcdefghijabcdefghij…", not a program of this page',
    ],
    ["no program at all", "#:3/", 'it begins with "#:3/" where a program\'s name must be'],
    [
        "a mark after the name that is no form",
        "#findkey!3/",
        'it has "!" after "findkey", where only : or = can follow a program\'s name',
    ],
    ["a second #", "##findkey:3/", 'it begins with "##findkey:3/" where a program\'s name must be'],
    [
        "no program, and a long start",
        `#${"\u202E".repeat(3)}${"<".repeat(30)}`,
        `it begins with "#" U+202E U+202E U+202E "${"<".repeat(16)}…" where a program's name must be`,
    ],
    ["a compact form changed", "#findkey=AAAA", "its compressed input is cut short or changed"],
    [
        "a compact form of bytes that are not UTF-8",
        fragmentOf("findkey", deflateRawSync(Buffer.from([0xc3, 0x2f]))),
        "its compressed input is cut short or changed",
    ],
    [
        "a compact form with a stranger's character",
        "#findkey=ab.c",
        'it has "." in its compressed input, which holds only letters, digits, - and _',
    ],
    ["over the bound", `#spaceamp:${"a".repeat(MOST)}/`, OVER],
];
for (const [name, hash, said] of BAD) {
    test(`not read: ${name}`, () => assert.rejects(parse(hash, PROGRAMS), { name: /Error/, message: said }));
}

// Bytes that are not UTF-8 in a run of %XX: each kind of bad sequence,
// after text of each length of UTF-8 sequence (a U+FFFD that was typed
// among them) and before what may follow it; what is quoted is the bad
// sequence alone, up to four bytes. (%EF%BB%BF is a mark of byte order,
// which is text as any other.)
const NOT_UTF8 = [
    // the bad part, what is quoted of it
    ["%C3", "%C3"], // cut short
    ["%C3%41", "%C3"], // a lead byte before one that does not go on with it
    ["%E2%82", "%E2%82"],
    ["%E2%82%41", "%E2%82"],
    ["%F0%9F%98", "%F0%9F%98"],
    ["%ED%A0%80", "%ED%A0%80"], // a surrogate
    ["%F4%90%80%80", "%F4%90%80%80"], // past U+10FFFF
    ["%C0%AF", "%C0%AF"], // too long a form
    ["%80%80%80%80%80", "%80%80%80%80"], // continuation bytes alone, four of them quoted
    ["%FF", "%FF"],
    // what would end as a U+FFFD typed does, but does not begin as one
    ["%FF%BF%BD", "%FF%BF%BD"],
    ["%EF%41%BD", "%EF"],
    ["%EF%BF%41", "%EF%BF"],
];
const BEFORE = ["", "%41", "%C3%A9", "%E2%82%AC", "%F0%9F%98%80", "%EF%BF%BD", "%41%EF%BF%BD%C3%A9", "%EF%BB%BF"];
const AFTER = ["/", "%41/", "x/"];
test("bytes that are not UTF-8, at every place in a run of %XX, are quoted alone", async () => {
    for (const [bad, part] of NOT_UTF8) {
        for (const before of BEFORE) {
            for (const after of AFTER) {
                const hash = `#spaceamp:a${before}${bad}${after}`;
                await assert.rejects(
                    parse(hash, PROGRAMS),
                    { message: `it has "${part}", bytes that are not UTF-8 text` },
                    hash,
                );
            }
        }
    }
});

test("a compact form cut short, and one over the bound, are not read", async () => {
    const made = await link("findkey", whole);
    await assert.rejects(parse(made.slice(0, made.length >> 1), PROGRAMS), /cut short or changed/);
    const over = [...whole.slice(0, -1), "xx\x04"];
    assert.equal(total(over), MOST + 2);
    const packed = await link("findkey", over); // (link() makes what it is given)
    await assert.rejects(parse(packed, PROGRAMS), { message: OVER });
});

test("the fragment of today's page, and none", async () => {
    assert.deepEqual(await parse("#spaceamp", PROGRAMS), { program: "spaceamp", entries: [] });
    assert.deepEqual(await parse("", PROGRAMS), { program: null, entries: [] });
    assert.deepEqual(await parse("#", PROGRAMS), { program: null, entries: [] });
    assert.equal(named("#evenloop=xyz"), "evenloop");
    assert.equal(named("#nothing here"), "");
    assert.equal(named("##findkey"), "");
});

// What the page needs of a fragment before it loads link.js: the program
// it names, and whether it holds more (which link.js then reads).
const FRAGMENTS = [
    // fragment, the program named, whether it holds more
    ["", "", false],
    ["#", "", false],
    ["#findkey", "findkey", false],
    ["#sh", "sh", false],
    ["#findkey:", "findkey", true],
    ["#findkey:3/", "findkey", true],
    ["#findkey=abc", "findkey", true],
    ["#findkey@12", "", true],
    ["##findkey", "", true],
    ["#Findkey", "", true],
    ["findkey", "", true],
];
test("a fragment's program, and whether it holds more than the name", () => {
    for (const [hash, name, more] of FRAGMENTS) assert.deepEqual([named(hash), holdsMore(hash)], [name, more], hash);
});

test("a compact form that inflates past any readable form the bound holds is refused as it inflates", async () => {
    const bomb = await link(
        "spaceamp",
        Array.from({ length: 1 << 20 }, () => "\n"),
    );
    assert.ok(bomb.length < 4096, `${bomb.length} characters`);
    await assert.rejects(parse(bomb, PROGRAMS), /unpacks to more than a link can give/);
});

// DEFLATE that inflates to `mib` MiB of "a": that of 1 MiB, ended with no
// final block, `mib` times over (each copy refers only to the a's before
// it), then an empty final block. About a thousand bytes a MiB.
function bombOf(mib) {
    const piece = deflateRawSync(Buffer.alloc(1 << 20, "a"), { finishFlush: constants.Z_SYNC_FLUSH });
    return Buffer.concat([...Array(mib).fill(piece), Buffer.from([0x03, 0x00])]);
}
// A stored block of DEFLATE that holds `text` (65,535 bytes at most),
// the last one unless told otherwise.
function storedBlock(text, last = true) {
    const bytes = Buffer.from(text);
    const size = bytes.length;
    const head = [last ? 1 : 0, size & 0xff, size >> 8, ~size & 0xff, (~size >> 8) & 0xff];
    return Buffer.concat([Buffer.from(head), bytes]);
}

// Runs `body` with the DecompressionStream that link.js makes counting the
// bytes written to it; gives what body gives, and that count.
async function counting(body) {
    const Native = globalThis.DecompressionStream;
    let taken = 0;
    globalThis.DecompressionStream = class {
        constructor(format) {
            const inner = new Native(format);
            const writer = inner.writable.getWriter();
            this.readable = inner.readable;
            this.writable = new WritableStream({
                write: (chunk) => {
                    taken += chunk.byteLength;
                    return writer.write(chunk);
                },
                close: () => writer.close(),
                abort: (reason) => writer.abort(reason),
            });
        }
    };
    try {
        return { got: await body(), taken };
    } finally {
        globalThis.DecompressionStream = Native;
    }
}
// What the stream may hold ahead of what it has inflated: a slice in it,
// one waiting, and what Node's stream under it buffers (16 KiB).
const AHEAD = 2 * DEFLATE_SLICE_BYTES + (16 << 10);

test("a compact form that would inflate to a GiB is refused having taken no more than a few slices of it", async () => {
    const packed = bombOf(1024);
    assert.ok(packed.length > 1 << 20 && packed.length < 1.1 * (1 << 20), `${packed.length} bytes`);
    const { got, taken } = await counting(() => refusal(fragmentOf("spaceamp", packed)));
    assert.equal(got.message, "its compressed input unpacks to more than a link can give");
    assert.ok(taken <= AHEAD, `${taken} bytes of ${packed.length} taken`);
});

test("a form that inflates without end is refused wherever it starts to, across a slice's edge", async () => {
    // A stored block of a's first, so that the DEFLATE of 64 MiB begins at
    // each offset around the first slice's end.
    const bomb = bombOf(64);
    for (let offset = DEFLATE_SLICE_BYTES - 8; offset <= DEFLATE_SLICE_BYTES + 3; offset++) {
        const packed = Buffer.concat([storedBlock("a".repeat(offset - 5), false), bomb]);
        const { got, taken } = await counting(() => refusal(fragmentOf("spaceamp", packed)));
        assert.equal(got.message, "its compressed input unpacks to more than a link can give", `at ${offset}`);
        assert.ok(taken <= offset + AHEAD, `at ${offset}: ${taken} bytes taken`);
    }
});

// Texts around the most that a compact form may inflate to: three times
// the bound, which no readable form that the bound holds reaches.
const AT_LIMIT = [
    // name, text, the entries or what is said
    ["the longest readable form that the bound holds", `${"%7E".repeat(MOST - 1)}/`, [`${"~".repeat(MOST - 1)}\n`]],
    ["a character short of the most", `${"%7E".repeat(MOST - 1)}a/`, OVER],
    ["the most", `${"%7E".repeat(MOST - 1)}ab/`, OVER],
    ["a character more", `${"%7E".repeat(MOST - 1)}abc/`, "its compressed input unpacks to more than a link can give"],
    ["many more", "a".repeat(4 * MOST), "its compressed input unpacks to more than a link can give"],
];
test("compact forms just under, at and over the most that one may inflate to, compressed and stored", async () => {
    for (const [name, text, wanted] of AT_LIMIT) {
        for (const stored of [false, true]) {
            // (Stored blocks of 65,535 bytes at most.)
            const blocks = text.match(/[^]{1,65535}/g);
            const deflated = stored
                ? Buffer.concat(blocks.map((block, i) => storedBlock(block, i === blocks.length - 1)))
                : deflateRawSync(Buffer.from(text));
            const got = await refusal(fragmentOf("spaceamp", deflated));
            const how = `${name}, ${stored ? "stored" : "compressed"}`;
            if (typeof wanted === "string") assert.equal(got.message, wanted, how);
            else assert.deepEqual(got, { program: "spaceamp", entries: wanted }, how);
        }
    }
});

test("compact forms of every length across the edges of the first two slices, whole and cut short", async () => {
    const characters = (DEFLATE_SLICE_BYTES / 3) * 4; // of base64url a slice
    for (const edge of [DEFLATE_SLICE_BYTES, 2 * DEFLATE_SLICE_BYTES]) {
        for (let size = edge - 3; size <= edge + 3; size++) {
            // A stored block of `size` bytes in all: its text, then its key.
            const entries = [`${"b".repeat(size - 6)}\n`];
            const hash = fragmentOf("spaceamp", storedBlock(readable(entries)));
            assert.equal(hash.length - "#spaceamp=".length, Math.ceil((size * 4) / 3));
            assert.deepEqual(await parse(hash, PROGRAMS), { program: "spaceamp", entries }, `${size} bytes`);
        }
        for (let cut = -3; cut <= 3; cut++) {
            const whole = fragmentOf("spaceamp", storedBlock(readable([`${"b".repeat(edge)}\n`])));
            const hash = whole.slice(0, "#spaceamp=".length + (edge / DEFLATE_SLICE_BYTES) * characters + cut);
            await assert.rejects(
                parse(hash, PROGRAMS),
                { message: "its compressed input is cut short or changed" },
                `cut ${cut} from the edge`,
            );
        }
    }
});

test("the longest readable form that the bound holds comes back from its compact form", async () => {
    const entries = [`${"~".repeat(MOST - 1)}\n`];
    assert.equal(readable(entries).length, 3 * MOST - 2);
    assert.deepEqual(await parse(await link("spaceamp", entries), PROGRAMS), { program: "spaceamp", entries });
});

test("compact forms of every length of padding, and a long form that does not compress", async () => {
    for (let extra = 0; extra < 6; extra++) {
        const entries = [`${"ab".repeat(READABLE)}${"c".repeat(extra)}\n`];
        const made = await link("spaceamp", entries);
        assert.match(made, /^#spaceamp=[A-Za-z0-9_-]+$/);
        assert.deepEqual(await parse(made, PROGRAMS), { program: "spaceamp", entries });
    }
    // Letters at random: their compact form would be no shorter.
    let x = 1;
    const letters = Array.from({ length: READABLE + 100 }, () => {
        x = (x * 48271) % 2147483647;
        return "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-._,;:@'()*$?"[x % 75];
    }).join("");
    assert.equal(await link("spaceamp", [`${letters}\n`]), `#spaceamp:${letters}/`);
});

// Entries as the page makes them: text without a newline (lone surrogates
// are not text: the page sends the program UTF-8), each ended by Enter
// or Ctrl-D, perhaps the last by Ctrl-C.
const one = (unit) => fc.string({ unit, minLength: 1, maxLength: 1 });
// Also characters that decoders, or the text's direction, treat apart:
// marks of byte order (one or more, at an entry's start or not), the
// replacement character and noncharacters, controls of direction, and
// characters beyond the 16 bits.
const SPECIAL = [
    "\uFEFF",
    "\uFEFF\uFEFF",
    "\uFFFE",
    "\uFFFF",
    "\uFFFD",
    "\u200B",
    "\u200D",
    "\u200E",
    "\u202E",
    "\u2066",
    "\u061C",
    "\u2028",
    "\u0085",
    "\u00A0",
    "\u0301",
    "\u{10FFFF}",
    "\u{1F600}",
];
const text = fc
    .string({
        unit: fc.oneof(
            fc.constantFrom("/", "!", "~", "+", "%", " ", "\0", "\x04"),
            one("grapheme"),
            one("binary-ascii"),
            fc.constantFrom(...SPECIAL),
        ),
    })
    .map((t) => t.replace(/[\r\n]/g, ""));
const stepsArb = fc
    .tuple(
        fc.array(fc.tuple(text, fc.constantFrom("\n", "\x04")).map(([t, k]) => t + k)),
        fc.option(text.map((t) => `${t}\x03`)),
    )
    .map(([entries, stop]) => (stop === null ? entries : [...entries, stop]))
    .filter((entries) => total(entries) <= MOST);

test("any entries that the bound holds come back from their link unchanged", async () => {
    await fc.assert(
        fc.asyncProperty(fc.constantFrom(...PROGRAMS), stepsArb, async (program, entries) => {
            assert.deepEqual(await parse(await link(program, entries), PROGRAMS), { program, entries });
        }),
        { numRuns: 300 },
    );
});

test("no fragment reads as entries beyond the bound", async () => {
    const fragment = fc.oneof(
        fc
            .string({ unit: fc.constantFrom("a", "/", "!", "~", "+", "%", "4", "1", "C", "0", "x") })
            .map((s) => `#findkey:${s}`),
        fc.base64String().map((s) => `#findkey=${s.replace(/\+/g, "-").replace(/\//g, "_").replace(/=/g, "")}`),
        fc
            .tuple(stepsArb, fc.nat(2000))
            .map(([entries, extra]) => `#findkey:${readable(entries)}${"9".repeat(extra)}/`),
    );
    await fc.assert(
        fc.asyncProperty(fragment, async (hash) => {
            const got = await parse(hash, PROGRAMS).catch((error) => error);
            if (got instanceof Error) return;
            assert.ok(total(got.entries) <= MOST, `${total(got.entries)} bytes`);
            assert.ok(
                got.entries.every(
                    (entry) => !/[\r\n]/.test(textOf(entry)) && [ENTER, END, INTERRUPT].includes(keyOf(entry)),
                ),
                "entries as the page makes them",
            );
        }),
        { numRuns: 500 },
    );
});

// Exercises, each made into its link and read back, its pass mark given
// where it was not.
const FINDKEY = ["3\n", "7\n", "45\n", "9\n"];
const EXERCISES = [
    // name, program, entries, exercise, the fragment (or a pattern of it)
    [
        "each kind of question, a note and a pass mark",
        "findkey",
        FINDKEY,
        {
            ask: [
                { step: 5, what: { variable: "count" } },
                { step: 9, what: "line", note: "Look at the test" },
                { step: 14, what: "output" },
            ],
            pass: 2,
        },
        "#findkey:3/7/45/9/&ask=5,value,count&ask=9,line&ask=14,output&note=9,Look+at+the+test&pass=2",
    ],
    ["no input", "findkey", [], { ask: [{ step: 1, what: "line" }], pass: 1 }, "#findkey:&ask=1,line&pass=1"],
    [
        "the pass mark left out: all the asks",
        "charsum",
        [],
        {
            ask: [
                { step: 2, what: "line" },
                { step: 3, what: "output" },
            ],
        },
        "#charsum:&ask=2,line&ask=3,output&pass=2",
    ],
    ["a pass mark of 0", "findkey", FINDKEY, { ask: [{ step: 7, what: "output" }], pass: 0 }, /&ask=7,output&pass=0$/],
    [
        "an element of an array, at the last step that can be",
        "evenloop",
        ["4\n"],
        { ask: [{ step: STEP_MOST, what: { variable: "a[1]" } }], pass: 1 },
        `#evenloop:4/&ask=${STEP_MOST},value,a%5B1%5D&pass=1`,
    ],
    [
        "notes that hold the form's marks, after all the asks",
        "spaceamp",
        ["a b\n"],
        {
            ask: [
                { step: 2, what: "line", note: "a&b=c, 50% + /!~ #\u00e9" },
                { step: 3, what: { variable: "_n2" } },
                { step: 4, what: "output", note: "\u{1F600}" },
            ],
            pass: 3,
        },
        "#spaceamp:a+b/&ask=2,line&ask=3,value,_n2&ask=4,output" +
            "&note=2,a%26b%3Dc,+50%25+%2B+%2F%21%7E+%23%C3%A9&note=4,%F0%9F%98%80&pass=3",
    ],
    [
        "a note that ends as a view's step does",
        "findkey",
        FINDKEY,
        { ask: [{ step: 2, what: "line", note: "see @12" }], pass: 1 },
        "#findkey:3/7/45/9/&ask=2,line&note=2,see+@12&pass=1",
    ],
    [
        "an entry's text of & and =",
        "spaceamp",
        ["a&b=c\n"],
        { ask: [{ step: 1, what: "output" }], pass: 1 },
        "#spaceamp:a%26b%3Dc/&ask=1,output&pass=1",
    ],
    [
        "a compact form's entries",
        "spaceamp",
        [`${"a".repeat(READABLE)}\n`],
        { ask: [{ step: 3, what: "output" }], pass: 1 },
        /^#spaceamp=[A-Za-z0-9_-]+&ask=3,output&pass=1$/,
    ],
];
for (const [name, program, entries, exercise, form] of EXERCISES) {
    test(`an exercise's link: ${name}`, async () => {
        const made = await link(program, entries, null, exercise);
        if (form instanceof RegExp) assert.match(made, form);
        else assert.equal(made, form);
        assert.equal(named(made), program);
        const given = { ...exercise, pass: exercise.pass ?? exercise.ask.length };
        assert.deepEqual(await parse(made, PROGRAMS), { program, entries, exercise: given });
    });
}

test("an exercise written by hand: its pass mark left out, its %XX in small letters", async () => {
    // (Its last part a note, which ends as a view's step does.)
    assert.deepEqual(await parse("#findkey:&ask=2,line&note=2,see+@12", PROGRAMS), {
        program: "findkey",
        entries: [],
        exercise: { ask: [{ step: 2, what: "line", note: "see @12" }], pass: 1 },
    });
    assert.deepEqual(await parse("#findkey:3/&ask=2,line&ask=4,value,a%5b0%5d&note=4,%c3%a9", PROGRAMS), {
        program: "findkey",
        entries: ["3\n"],
        exercise: {
            ask: [
                { step: 2, what: "line" },
                { step: 4, what: { variable: "a[0]" }, note: "\u00e9" },
            ],
            pass: 2,
        },
    });
});

// Links of exercises that cannot be read, with what is said of each,
// whole; each after the entries "3/" of findkey unless it says otherwise.
const at = (exercise) => `#findkey:3/${exercise}`;
const NAME_WORDS = `a C identifier of at most ${NAME_MOST} characters, perhaps with an index`;
const STEP_WORDS = "step must be: a number from 1 to 999999999, with no leading 0";
const NO_VIEW = "a step to open the view at, which an exercise's link does not have";
const NONE = "which is none of an exercise's parts: ask=, note= and pass=";
const BAD_EXERCISES = [
    // name, fragment, what is said
    ["a view's step before it", "#findkey:3/@12&ask=1,line", `it has "@12", ${NO_VIEW}`],
    ["a view's step before it, with no input", "#findkey:@1&ask=1,line", `it has "@1", ${NO_VIEW}`],
    ["a view's step after it", at("&ask=1,line&pass=1@12"), `it has "@12", ${NO_VIEW}`],
    ["a view's step after its last ask", at("&ask=1,output@3"), `it has "@3", ${NO_VIEW}`],
    [
        "a view's step between a compact form and it",
        `${compact("findkey", "3/")}@4&ask=1,line`,
        `it has "@4", ${NO_VIEW}`,
    ],
    ["an & with nothing after it", at("&ask=1,line&"), 'it is cut short: it ends with "&", where a part must follow'],
    ["an & alone", at("&"), 'it is cut short: it ends with "&", where a part must follow'],
    ["two &", at("&ask=1,line&&pass=1"), 'it has "&&", where a part must follow each &'],
    ["a part that it has not", at("&ask=1,line&hint=1,x"), `it has "&hint=", ${NONE}`],
    ["a part's name in capitals", at("&Ask=1,line"), `it has "&Ask=", ${NONE}`],
    ["a part with no name", at("&=1"), `it has "&=", ${NONE}`],
    ["an & as it is in an entry's text", "#spaceamp:a&b/", `it has "&b/", ${NONE}`],
    ["an ask cut short after its =", at("&ask="), 'it is cut short: "&ask=" ends before its step'],
    ["an ask with no =", at("&ask"), 'it is cut short: "&ask" ends before its step'],
    ["an ask cut short after its step", at("&ask=5"), 'it is cut short: "&ask=5" ends before what it asks'],
    ["a value of no name", at("&ask=5,value"), 'it is cut short: "&ask=5,value" ends before the variable\'s name'],
    [
        "a value of no name, after its comma",
        at("&ask=5,value,"),
        'it is cut short: "&ask=5,value," ends before the variable\'s name',
    ],
    ["a note cut short after its step", at("&ask=5,line&note=5"), 'it is cut short: "&note=5" ends before its text'],
    ["a note cut short after its =", at("&ask=5,line&note="), 'it is cut short: "&note=" ends before its step'],
    ["a pass mark cut short", at("&ask=5,line&pass="), 'it is cut short: "&pass=" ends before its number'],
    ["a step that is no number", at("&ask=five,line"), `it has "five" where an ask's ${STEP_WORDS}`],
    ["a step of 0", at("&ask=0,line"), `it has "0" where an ask's ${STEP_WORDS}`],
    ["a step with a leading 0", at("&ask=05,line"), `it has "05" where an ask's ${STEP_WORDS}`],
    ["a step of ten digits", at("&ask=1000000000,line"), `it has "1000000000" where an ask's ${STEP_WORDS}`],
    ["a step with a sign", at("&ask=+5,line"), `it has "+5" where an ask's ${STEP_WORDS}`],
    ["no step before the comma", at("&ask=,line"), `it has "" where an ask's ${STEP_WORDS}`],
    ["a note's step that is no number", at("&ask=5,line&note=x,Hi"), `it has "x" where a note's ${STEP_WORDS}`],
    [
        "asks out of order",
        at("&ask=9,line&ask=5,output"),
        'it has "&ask=5" after "&ask=9", where the asks go in the order of their steps',
    ],
    ["two asks at a step", at("&ask=9,line&ask=9,output"), 'it has "&ask=9" twice, where a step has one ask at most'],
    [
        "a question that is none of the three",
        at("&ask=5,lines"),
        'it has "lines" where what an ask asks must be: line, output, or value and a variable\'s name',
    ],
    [
        "a question in capitals",
        at("&ask=5,Line"),
        'it has "Line" where what an ask asks must be: line, output, or value and a variable\'s name',
    ],
    [
        "more after line",
        at("&ask=5,line,count"),
        'it has "line,count" where what an ask asks must be: line, output, or value and a variable\'s name',
    ],
    [
        "a name that begins with a digit",
        at("&ask=5,value,2x"),
        `it has "2x" where a variable's name must be ${NAME_WORDS}: a%5B1%5D for a[1]`,
    ],
    [
        "a name one character too long",
        at(`&ask=5,value,${"a".repeat(NAME_MOST + 1)}`),
        `it has "${"a".repeat(20)}…" where a variable's name must be ${NAME_WORDS}: a%5B1%5D for a[1]`,
    ],
    [
        "an index with a leading 0",
        at("&ask=5,value,a%5B01%5D"),
        `it has "a%5B01%5D" where a variable's name must be ${NAME_WORDS}: a%5B1%5D for a[1]`,
    ],
    [
        "an index that is a name",
        at("&ask=5,value,a%5Bi%5D"),
        `it has "a%5Bi%5D" where a variable's name must be ${NAME_WORDS}: a%5B1%5D for a[1]`,
    ],
    [
        "two indexes",
        at("&ask=5,value,m%5B1%5D%5B2%5D"),
        `it has "m%5B1%5D%5B2%5D" where a variable's name must be ${NAME_WORDS}: a%5B1%5D for a[1]`,
    ],
    [
        "a name with a space",
        at("&ask=5,value,my+count"),
        `it has "my+count" where a variable's name must be ${NAME_WORDS}: a%5B1%5D for a[1]`,
    ],
    [
        "a name that is a letter beyond ASCII",
        at("&ask=5,value,%C3%A9"),
        `it has "%C3%A9" where a variable's name must be ${NAME_WORDS}: a%5B1%5D for a[1]`,
    ],
    ["a bracket as it is", at("&ask=5,value,a[1]"), 'it has "[", which must be written as %5B'],
    ["a name of bytes that are not UTF-8", at("&ask=5,value,a%C3"), 'it has "%C3", bytes that are not UTF-8 text'],
    [
        "a line break in a name",
        at("&ask=5,value,a%0A"),
        'it has "%0A", a line break, which a variable\'s name cannot hold',
    ],
    [
        "a note before any ask",
        at("&note=5,Hi&ask=5,line"),
        'it has "&note=5,Hi" before any ask, where the asks come first',
    ],
    [
        "an ask after the notes",
        at("&ask=5,line&note=5,Hi&ask=9,line"),
        'it has "&ask=9,line" after its notes, where the asks come first',
    ],
    [
        "an ask after the pass mark",
        at("&ask=5,line&pass=1&ask=9,line"),
        'it has "&ask=9,line" after its pass mark, where the asks come first',
    ],
    [
        "a note after the pass mark",
        at("&ask=5,line&pass=1&note=5,Hi"),
        'it has "&note=5,Hi" after its pass mark, which comes last',
    ],
    [
        "a note at a step not asked",
        at("&ask=5,line&note=6,Hi"),
        'it has "&note=6", a note for a step that it does not ask',
    ],
    [
        "two notes at a step",
        at("&ask=5,line&note=5,Hi&note=5,Ho"),
        'it has "&note=5" twice, where a step has one note at most',
    ],
    [
        "notes out of order",
        at("&ask=5,line&ask=9,line&note=9,Hi&note=5,Ho"),
        'it has "&note=5" after "&note=9", where the notes go in the order of their steps',
    ],
    ["an empty note", at("&ask=5,line&note=5,"), 'it has "&note=5,", a note with no text'],
    [
        "a note a character too long",
        at(`&ask=5,line&note=5,${"a".repeat(NOTE_MOST + 1)}`),
        `it has "&note=5,${"a".repeat(12)}…", a note of 281 characters, over the 280 that one can have`,
    ],
    [
        "a note of characters of four bytes, one too many",
        at(`&ask=5,line&note=5,${"%F0%9F%98%80".repeat(NOTE_MOST + 1)}`),
        'it has "&note=5,%F0%9F%98%80…", a note of 281 characters, over the 280 that one can have',
    ],
    ["a line break in a note", at("&ask=5,line&note=5,a%0Ab"), 'it has "%0A", a line break, which a note cannot hold'],
    [
        "a carriage return in a note",
        at("&ask=5,line&note=5,a%0db"),
        'it has "%0d", a line break, which a note cannot hold',
    ],
    ["a key's mark in a note", at("&ask=5,line&note=5,Hi!"), 'it has "!", which must be written as %21'],
    ["an = in a note", at("&ask=5,line&note=5,a=b"), 'it has "=", which must be written as %3D'],
    ["a space as it is in a note", at("&ask=5,line&note=5,Hi there"), 'it has " ", which must be written as +'],
    [
        "a note of bytes that are not UTF-8",
        at("&ask=5,line&note=5,%E2%82"),
        'it has "%E2%82", bytes that are not UTF-8 text',
    ],
    [
        "a % in a note before what is not hexadecimal",
        at("&ask=5,line&note=5,%G1"),
        'it has "%G1" where a % must be followed by two hexadecimal digits',
    ],
    ["a second pass mark", at("&ask=5,line&pass=1&pass=1"), 'it has a second pass mark, "&pass=1"'],
    [
        "a pass mark that is no number",
        at("&ask=5,line&pass=all"),
        'it has "all" where its pass mark must be: a number from 0 to its number of asks, with no leading 0',
    ],
    [
        "a pass mark below 0",
        at("&ask=5,line&pass=-1"),
        'it has "-1" where its pass mark must be: a number from 0 to its number of asks, with no leading 0',
    ],
    [
        "a pass mark with a leading 0",
        at("&ask=5,line&pass=01"),
        'it has "01" where its pass mark must be: a number from 0 to its number of asks, with no leading 0',
    ],
    ["a pass mark over the asks", at("&ask=5,line&ask=9,line&pass=3"), 'it has "&pass=3", a pass mark over its 2 asks'],
    ["a pass mark over a single ask", at("&ask=5,line&pass=2"), 'it has "&pass=2", a pass mark over its 1 ask'],
    ["no asks", at("&pass=0"), "it asks nothing: an exercise has 1 to 100 asks"],
    [
        "an ask past the most",
        at(Array.from({ length: ASKS_MOST + 1 }, (_, i) => `&ask=${i + 1},line`).join("")),
        'it has "&ask=101,line" after 100 asks, the most that an exercise can have',
    ],
    [
        "an exercise longer than any that the bounds hold",
        at(`&ask=1,line&note=1,${"a".repeat(EXERCISE_MOST)}`),
        `its exercise is over the ${EXERCISE_MOST} characters that one can have`,
    ],
    [
        "an exercise after a program's name alone",
        "#findkey&ask=1,line",
        'it has "&" after "findkey", where only : or = can follow a program\'s name',
    ],
    [
        "an exercise after entries cut short",
        "#findkey:3/7&ask=1,line",
        'it is cut short: its last line, "7", has no key',
    ],
    [
        "an exercise after a compact form changed",
        "#findkey=AAAA&ask=1,line",
        "its compressed input is cut short or changed",
    ],
];
for (const [name, hash, said] of BAD_EXERCISES) {
    test(`an exercise not read: ${name}`, () =>
        assert.rejects(parse(hash, PROGRAMS), { name: /Error/, message: said }));
}

// Exercises that link() does not write, and that checkExercise() refuses,
// with what is said of each, whole.
const ask = (step, what = "line", more = {}) => ({ step, what, ...more });
const STEP_IS = "where a step's number must be: a whole number from 1 to 999999999";
const NAME_IS = `where a variable's name must be ${NAME_WORDS}: a[1]`;
const WHAT_IS = 'where "line", "output" or { variable: NAME } must be';
const REFUSED = [
    // name, exercise, what is said
    ["no object", null, "the exercise is null, where an object of ask and pass must be"],
    ["an array", [ask(1)], "the exercise is an array, where an object of ask and pass must be"],
    ["a fragment's text", "ask=1,line", 'the exercise is "ask=1,line", where an object of ask and pass must be'],
    [
        "the hook's object whole",
        { program: "findkey", ask: [ask(1)], pass: 1 },
        'the exercise has "program", which is none of ask and pass',
    ],
    ["a key mistyped", { asks: [ask(1)] }, 'the exercise has "asks", which is none of ask and pass'],
    ["no asks given", {}, "its ask is undefined, where an array of asks must be"],
    ["asks as a text", { ask: "1,line" }, 'its ask is "1,line", where an array of asks must be'],
    ["no asks", { ask: [] }, "it asks nothing: an exercise has 1 to 100 asks"],
    [
        "an ask past the most",
        { ask: Array.from({ length: ASKS_MOST + 1 }, (_, i) => ask(i + 1)) },
        "it has 101 asks, over the 100 that an exercise can have",
    ],
    ["an ask that is a number", { ask: [5] }, "its ask[0] is 5, where an object of step, what and note must be"],
    ["an ask that is null", { ask: [null] }, "its ask[0] is null, where an object of step, what and note must be"],
    [
        "an ask's key mistyped",
        { ask: [ask(1, "line", { notes: "x" })] },
        'its ask[0] has "notes", which is none of step, what and note',
    ],
    ["a step of 0", { ask: [ask(0)] }, `its ask[0] is at step 0, ${STEP_IS}`],
    ["a step that is no whole number", { ask: [ask(1.5)] }, `its ask[0] is at step 1.5, ${STEP_IS}`],
    ["a step past the most", { ask: [ask(1e9)] }, `its ask[0] is at step 1000000000, ${STEP_IS}`],
    ["a step of NaN", { ask: [ask(NaN)] }, `its ask[0] is at step NaN, ${STEP_IS}`],
    ["a step as a text", { ask: [ask("5")] }, `its ask[0] is at step "5", ${STEP_IS}`],
    ["no step", { ask: [{ what: "line" }] }, `its ask[0] is at step undefined, ${STEP_IS}`],
    [
        "two asks at a step",
        { ask: [ask(5), ask(5, "output")] },
        "its ask[1] is at step 5, as ask[0] is, where a step has one ask at most",
    ],
    [
        "asks out of order",
        { ask: [ask(1), ask(9), ask(5)] },
        "its ask[2] is at step 5, after ask[1] at step 9, where the asks go in the order of their steps",
    ],
    ["a question that is none of the three", { ask: [ask(1, "lines")] }, `its ask[0] asks "lines", ${WHAT_IS}`],
    ["a question as the link writes it", { ask: [ask(1, "value,x")] }, `its ask[0] asks "value,x", ${WHAT_IS}`],
    ["no question", { ask: [{ step: 1 }] }, `its ask[0] asks undefined, ${WHAT_IS}`],
    ["a question that is an array", { ask: [ask(1, ["x"])] }, `its ask[0] asks an array, ${WHAT_IS}`],
    [
        "a variable with more beside it",
        { ask: [ask(1, { variable: "a", index: 1 })] },
        `its ask[0]'s what has "index", where { variable: NAME } has no other key`,
    ],
    [
        "a variable's key mistyped",
        { ask: [ask(1, { name: "a" })] },
        `its ask[0]'s what has "name", where { variable: NAME } has no other key`,
    ],
    ["a variable of no name", { ask: [ask(1, {})] }, `its ask[0] asks for the variable undefined, ${NAME_IS}`],
    ["a name that is a number", { ask: [ask(1, { variable: 3 })] }, `its ask[0] asks for the variable 3, ${NAME_IS}`],
    ["an empty name", { ask: [ask(1, { variable: "" })] }, `its ask[0] asks for the variable "", ${NAME_IS}`],
    [
        "an index with a leading 0",
        { ask: [ask(1, { variable: "a[01]" })] },
        `its ask[0] asks for the variable "a[01]", ${NAME_IS}`,
    ],
    [
        "a name one character too long",
        { ask: [ask(1, { variable: "a".repeat(NAME_MOST + 1) })] },
        `its ask[0] asks for the variable "${"a".repeat(20)}…", ${NAME_IS}`,
    ],
    [
        "a name with a line break",
        { ask: [ask(1, { variable: "a\n" })] },
        `its ask[0] asks for the variable "a" U+000A, ${NAME_IS}`,
    ],
    [
        "a note that is a number",
        { ask: [ask(1, "line", { note: 5 })] },
        "its ask[0] has the note 5, where a text must be",
    ],
    ["a note of null", { ask: [ask(1, "line", { note: null })] }, "its ask[0] has the note null, where a text must be"],
    ["an empty note", { ask: [ask(1, "line", { note: "" })] }, "its ask[0] has a note with no text"],
    [
        "a note with a line break",
        { ask: [ask(1, "line", { note: "a\nb" })] },
        "its ask[0] has a note with U+000A, a line break, which a note cannot hold",
    ],
    [
        "a note with a carriage return",
        { ask: [ask(1, "line", { note: "a\rb" })] },
        "its ask[0] has a note with U+000D, a line break, which a note cannot hold",
    ],
    [
        "a note with half of a surrogate pair",
        { ask: [ask(1, "line", { note: "a\uDC00" })] },
        "its ask[0] has a note with U+DC00, half of a character's UTF-16, which is no text",
    ],
    [
        "a note a character too long",
        { ask: [ask(1), ask(2, "line", { note: "\u{1F600}".repeat(NOTE_MOST + 1) })] },
        `its ask[1] has a note of 281 characters, "${"\u{1F600}".repeat(20)}…", over the 280 that one can have`,
    ],
    [
        "a pass mark over the asks",
        { ask: [ask(1), ask(2), ask(3)], pass: 4 },
        "its pass mark is 4, where a whole number from 0 to 3, its number of asks, must be",
    ],
    [
        "a pass mark below 0",
        { ask: [ask(1)], pass: -1 },
        "its pass mark is -1, where a whole number from 0 to 1, its number of asks, must be",
    ],
    [
        "a pass mark that is no whole number",
        { ask: [ask(1), ask(2)], pass: 1.5 },
        "its pass mark is 1.5, where a whole number from 0 to 2, its number of asks, must be",
    ],
    [
        "a pass mark as a text",
        { ask: [ask(1)], pass: "1" },
        'its pass mark is "1", where a whole number from 0 to 1, its number of asks, must be',
    ],
    [
        "a pass mark of null",
        { ask: [ask(1)], pass: null },
        "its pass mark is null, where a whole number from 0 to 1, its number of asks, must be",
    ],
];
for (const [name, exercise, said] of REFUSED) {
    test(`an exercise refused: ${name}`, async () => {
        assert.throws(() => checkExercise(exercise), { name: /Error/, message: said });
        if (exercise !== null) {
            await assert.rejects(link("findkey", FINDKEY, null, exercise), { name: /Error/, message: said });
        }
    });
}

test("an exercise's link opens on no view", async () => {
    await assert.rejects(link("findkey", FINDKEY, 12, { ask: [ask(1)] }), {
        message: "an exercise's link has no view's step, where 12 is given",
    });
});

test("the longest exercise fills its bound to the character, and one longer is refused before it is read", async () => {
    const longest = (note) => ({
        ask: Array.from({ length: ASKS_MOST }, (_, i) => ({
            step: STEP_MOST - ASKS_MOST + 1 + i,
            what: { variable: `${"v".repeat(NAME_MOST)}[${STEP_MOST}]` },
            note,
        })),
        pass: ASKS_MOST,
    });
    const exercise = longest("\u{1F600}".repeat(NOTE_MOST));
    const made = await link("findkey", ["3\n"], null, exercise);
    assert.equal(made, `#findkey:3/${exercisePart(exercise)}`);
    assert.equal(exercisePart(exercise).length, EXERCISE_MOST);
    assert.deepEqual(await parse(made, PROGRAMS), { program: "findkey", entries: ["3\n"], exercise });
    await assert.rejects(parse(`${made}0`, PROGRAMS), {
        message: `its exercise is over the ${EXERCISE_MOST} characters that one can have`,
    });
    // Notes of letters: under 40 KB.
    assert.ok(exercisePart(longest("a".repeat(NOTE_MOST))).length < 40000);
});

// Exercises as the page makes them: steps in order, one ask a step, each
// of the three questions, names of C and elements of arrays, notes of any
// text that has no line break, any pass mark that can be.
const identifier = fc.stringMatching(new RegExp(`^[A-Za-z_][A-Za-z0-9_]{0,${NAME_MOST - 1}}$`));
const variable = fc
    .tuple(identifier, fc.option(fc.nat(STEP_MOST)))
    .map(([name, index]) => (index === null ? name : `${name}[${index}]`));
const what = fc.oneof(
    fc.constantFrom("line", "output"),
    variable.map((name) => ({ variable: name })),
);
const note = fc
    .string({
        unit: fc.oneof(
            fc.constantFrom("&", "=", ",", "%", "+", "/", "!", "~", "@", "#", " ", "[", "]"),
            one("grapheme"),
            one("binary-ascii"),
            fc.constantFrom(...SPECIAL),
        ),
        minLength: 1,
        maxLength: 80,
    })
    .map((t) => t.replace(/[\r\n]/g, ""))
    .filter((t) => t !== "" && [...t].length <= NOTE_MOST);
// (fast-check's records have no prototype: these are made plain objects,
// as link() is given them and parse() gives them.)
const record = (model, requiredKeys) => fc.record(model, { requiredKeys }).map((made) => ({ ...made }));
const exerciseArb = fc
    .uniqueArray(record({ step: fc.integer({ min: 1, max: STEP_MOST }), what, note }, ["step", "what"]), {
        selector: (one) => one.step,
        minLength: 1,
        maxLength: ASKS_MOST,
    })
    .map((asks) => asks.sort((a, b) => a.step - b.step))
    .chain((asks) =>
        record({ ask: fc.constant(asks), pass: fc.integer({ min: 0, max: asks.length }) }, ["ask", "pass"]),
    );

test("any exercise comes back from its link unchanged, after readable and compact entries", async () => {
    const entriesArb = fc.oneof(
        stepsArb,
        stepsArb
            .map((entries) => [`${"ab".repeat(READABLE)}\n`, ...entries])
            .filter((entries) => total(entries) <= MOST),
    );
    await fc.assert(
        fc.asyncProperty(fc.constantFrom(...PROGRAMS), entriesArb, exerciseArb, async (program, entries, exercise) => {
            const made = await link(program, entries, null, exercise);
            assert.deepEqual(await parse(made, PROGRAMS), { program, entries, exercise });
        }),
        { numRuns: 200 },
    );
});

test("link() writes the exercises that parse() reads, and no others", async () => {
    // Exercises near those that can be, a good part of them read: steps
    // close together, in order or not, and beside their bounds; names and
    // notes of C and of text, and beside their bounds; pass marks beside
    // the number of asks.
    const seldom = (good, ...bad) =>
        fc.oneof({ arbitrary: good, weight: 12 }, { arbitrary: fc.constantFrom(...bad), weight: 1 });
    const nearName = seldom(
        variable,
        "",
        "2x",
        "a[01]",
        "a[b]",
        "m[1][2]",
        "my count",
        "a,b",
        "\u00e9",
        "a".repeat(NAME_MOST + 1),
    );
    const nearNote = seldom(
        note,
        "",
        "a\nb",
        "\r",
        "a".repeat(NOTE_MOST),
        "a".repeat(NOTE_MOST + 1),
        "\u{1F600}".repeat(NOTE_MOST),
        "\u{1F600}".repeat(NOTE_MOST + 1),
    );
    const nearAsk = record(
        {
            step: seldom(fc.integer({ min: 1, max: 40 }), 0, -1, 1.5, STEP_MOST, STEP_MOST + 1),
            what: fc.oneof(
                fc.constantFrom("line", "output"),
                nearName.map((name) => ({ variable: name })),
            ),
            note: nearNote,
        },
        ["step", "what"],
    );
    const asks = fc
        .tuple(seldom(fc.array(nearAsk, { minLength: 1, maxLength: 6 }), []), fc.boolean())
        .map(([asks, sorted]) => (sorted ? asks.sort((a, b) => a.step - b.step) : asks));
    const near = record({ ask: asks, pass: seldom(fc.integer({ min: 0, max: 3 }), -1, 1.5, 7) }, ["ask"]);
    await fc.assert(
        fc.asyncProperty(near, async (exercise) => {
            let taken = true;
            try {
                checkExercise(exercise);
            } catch {
                taken = false;
            }
            const got = await refusal(`#findkey:3/${exercisePart(exercise)}`);
            assert.equal(!(got instanceof Error), taken, got instanceof Error ? got.message : "read");
            if (taken) {
                const given = { ...exercise, pass: exercise.pass ?? exercise.ask.length };
                assert.deepEqual(got, { program: "findkey", entries: ["3\n"], exercise: given });
            }
        }),
        { numRuns: 1000 },
    );
});
