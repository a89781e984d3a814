// The address of a dialogue: a table of inputs, each made into its link
// and read back, with the form that it takes; links that cannot be read,
// with what is said of them; and, with fast-check (from the folder that
// DIALOGUES_NODE_MODULES names), that any steps the bound holds come
// back from their link unchanged, and that no fragment reads as steps
// that the bound would refuse.
import assert from "node:assert/strict";
import { createRequire } from "node:module";
import path from "node:path";
import { test } from "node:test";

import { GIVEN, READABLE, link, named, read, readable, stepBytes } from "../../web/link.js";

const fc = createRequire(path.join(process.env.DIALOGUES_NODE_MODULES, "resolve"))("fast-check");
const PROGRAMS = ["findkey", "spaceamp", "evenloop", "charsum"];
const total = (steps) => steps.reduce((sum, step) => sum + stepBytes(step), 0);

// Steps of one line each, filling the bound to the byte.
const whole = (() => {
    const steps = Array.from({ length: GIVEN / 1024 - 1 }, (_, i) => `${String(i).padStart(1023, "7")}\n`);
    steps.push(`${"x".repeat(1022)}\x04`, "\x04");
    return steps;
})();

const CASES = [
    // name, program, steps, the fragment (or a pattern of it)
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
    ["a readable form at its length", "spaceamp", [`${"a".repeat(READABLE - 1)}\n`], `#spaceamp:${"a".repeat(READABLE - 1)}/`],
    ["a longer one that compresses", "spaceamp", [`${"a".repeat(READABLE)}\n`], /^#spaceamp=[A-Za-z0-9_-]+$/],
    ["the whole bound", "findkey", whole, /^#findkey=[A-Za-z0-9_-]+$/],
];

for (const [name, program, steps, form] of CASES) {
    test(`a link: ${name}`, async () => {
        const made = await link(program, steps);
        if (form instanceof RegExp) assert.match(made, form);
        else assert.equal(made, form);
        assert.equal(named(made), program);
        assert.deepEqual(await read(made, PROGRAMS), { program, steps });
    });
}

test("the whole bound fills it to the byte", () => assert.equal(total(whole), GIVEN));

// Read as the address gives them, by hand or cut short.
const BAD = [
    // name, fragment, what is said
    ["cut short in a step", "#findkey:3/7/4", /cut short: its last step has no key/],
    ["cut short in a %XX", "#spaceamp:a%2", /% not followed by two hexadecimal digits/],
    ["bytes that are not UTF-8", "#spaceamp:%C3/", /not UTF-8/],
    ["a newline inside a step", "#spaceamp:a%0Ab/", /holds a newline/],
    ["a step after Ctrl-C", "#findkey:1~2/", /after a Ctrl-C/],
    ["a character that the form has not", "#findkey:3 7/", /the character " "/],
    ["an unknown program", "#ls:1/", /no program of this page: ls/],
    ["no program at all", "#:3/", /^Error: it names no program$/],
    ["a mark after the name that is no form", "#findkey!3/", /^Error: it names no program$/],
    ["a second #", "##findkey:3/", /^Error: it names no program$/],
    ["a compact form changed", "#findkey=AAAA", /cut short or changed/],
    ["a compact form with a stranger's character", "#findkey=ab.c", /base64url/],
    ["over the bound", `#spaceamp:${"a".repeat(GIVEN)}/`, /over the bound/],
];
for (const [name, hash, said] of BAD) {
    test(`not read: ${name}`, () => assert.rejects(read(hash, PROGRAMS), said));
}

test("a compact form cut short, and one over the bound, are not read", async () => {
    const made = await link("findkey", whole);
    await assert.rejects(read(made.slice(0, made.length >> 1), PROGRAMS), /cut short or changed/);
    const over = [...whole.slice(0, -1), "xx\x04"];
    assert.equal(total(over), GIVEN + 2);
    const packed = await link("findkey", over); // (link() makes what it is given)
    await assert.rejects(read(packed, PROGRAMS), /over the bound/);
});

test("the fragment of today's page, and none", async () => {
    assert.deepEqual(await read("#spaceamp", PROGRAMS), { program: "spaceamp", steps: [] });
    assert.deepEqual(await read("", PROGRAMS), { program: null, steps: [] });
    assert.deepEqual(await read("#", PROGRAMS), { program: null, steps: [] });
    assert.equal(named("#evenloop=xyz"), "evenloop");
    assert.equal(named("#nothing here"), "");
    assert.equal(named("##findkey"), "");
});

test("a compact form that inflates past any readable form the bound holds is refused as it inflates", async () => {
    const bomb = await link("spaceamp", Array.from({ length: 1 << 20 }, () => "\n"));
    assert.ok(bomb.length < 4096, `${bomb.length} characters`);
    await assert.rejects(read(bomb, PROGRAMS), /inflates to more than/);
});

test("the longest readable form that the bound holds comes back from its compact form", async () => {
    const steps = [`${"~".repeat(GIVEN - 1)}\n`];
    assert.equal(readable(steps).length, 3 * GIVEN - 2);
    assert.deepEqual(await read(await link("spaceamp", steps), PROGRAMS), { program: "spaceamp", steps });
});

test("compact forms of every length of padding, and a long form that does not compress", async () => {
    for (let extra = 0; extra < 6; extra++) {
        const steps = [`${"ab".repeat(READABLE)}${"c".repeat(extra)}\n`];
        const made = await link("spaceamp", steps);
        assert.match(made, /^#spaceamp=[A-Za-z0-9_-]+$/);
        assert.deepEqual(await read(made, PROGRAMS), { program: "spaceamp", steps });
    }
    // Letters at random: their compact form would be no shorter.
    let x = 1;
    const letters = Array.from({ length: READABLE + 100 }, () => {
        x = (x * 48271) % 2147483647;
        return "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-._,;:@'()*$?"[x % 75];
    }).join("");
    assert.equal(await link("spaceamp", [`${letters}\n`]), `#spaceamp:${letters}/`);
});

// Steps as the page makes them: text without a newline (lone surrogates
// are not text: the page sends the program UTF-8), each ended by Enter
// or Ctrl-D, perhaps the last by Ctrl-C.
const one = (unit) => fc.string({ unit, minLength: 1, maxLength: 1 });
const text = fc.string({ unit: fc.oneof(fc.constantFrom("/", "!", "~", "+", "%", " ", "\0", "\x04"), one("grapheme"),
    one("binary-ascii")) })
    .map((t) => t.replace(/[\r\n]/g, ""));
const stepsArb = fc.tuple(fc.array(fc.tuple(text, fc.constantFrom("\n", "\x04")).map(([t, k]) => t + k)),
    fc.option(text.map((t) => `${t}\x03`))).map(([steps, stop]) => (stop === null ? steps : [...steps, stop]))
    .filter((steps) => total(steps) <= GIVEN);

test("any steps that the bound holds come back from their link unchanged", async () => {
    await fc.assert(fc.asyncProperty(fc.constantFrom(...PROGRAMS), stepsArb, async (program, steps) => {
        assert.deepEqual(await read(await link(program, steps), PROGRAMS), { program, steps });
    }), { numRuns: 300 });
});

test("no fragment reads as steps beyond the bound", async () => {
    const fragment = fc.oneof(
        fc.string({ unit: fc.constantFrom("a", "/", "!", "~", "+", "%", "4", "1", "C", "0", "x") }).map((s) => `#findkey:${s}`),
        fc.base64String().map((s) => `#findkey=${s.replace(/\+/g, "-").replace(/\//g, "_").replace(/=/g, "")}`),
        fc.tuple(stepsArb, fc.nat(2000)).map(([steps, extra]) => `#findkey:${readable(steps)}${"9".repeat(extra)}/`));
    await fc.assert(fc.asyncProperty(fragment, async (hash) => {
        const got = await read(hash, PROGRAMS).catch((error) => error);
        if (got instanceof Error) return;
        assert.ok(total(got.steps) <= GIVEN, `${total(got.steps)} bytes`);
        assert.ok(got.steps.every((step) => /^[^\r\n]*[\n\x04\x03]$/.test(step)), "steps as the page makes them");
    }), { numRuns: 500 });
});
