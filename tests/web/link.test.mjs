// The address of a dialogue: a table of inputs, each made into its link
// and read back, with the form that it takes; links that cannot be read,
// with what is said of them; compact forms inflated a slice at a time:
// one that would inflate without end refused having taken a few slices,
// forms at the bound's edge, and forms of each length across the edges
// of the slices; and, with fast-check (from the folder that
// DIALOGUES_NODE_MODULES names), that any entries the bound holds come
// back from their link unchanged, and that no fragment reads as entries
// that the bound would refuse. The programs' names are those of the
// top-level programs.json.
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { createRequire } from "node:module";
import path from "node:path";
import { test } from "node:test";
import { constants, deflateRawSync } from "node:zlib";

import { holdsMore, named } from "../../web/fragment.js";
import { READABLE, DEFLATE_SLICE_BYTES, link, parse, readable } from "../../web/link.js";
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
