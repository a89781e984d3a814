// The keys of the page's terminal, one row a case: what is typed, what the
// screen shows, and what the reads that follow get.
import assert from "node:assert/strict";
import { test } from "node:test";

import { LineDiscipline } from "../../web/line-discipline.js";

const decoder = new TextDecoder();

// Types each of `keys` in turn, then reads until nothing is handed over;
// the echo, whether Ctrl-C was pressed, and each read's text ("EOF" for an
// end of input).
function session(keys, most = 100) {
    const discipline = new LineDiscipline();
    let echo = "";
    let interrupt = false;
    for (const key of keys) {
        const typed = discipline.type(key);
        echo += typed.echo;
        interrupt ||= typed.interrupt;
    }
    const reads = [];
    for (let bytes; (bytes = discipline.read(most)) !== null;) reads.push(bytes.length === 0 ? "EOF" : decoder.decode(bytes));
    return { echo, interrupt, reads };
}

const CASES = [
    // name, keys, echo, reads
    ["a line and Enter", ["4", "5", "\r"], "45\r\n", ["45\n"]],
    ["nothing handed over before Enter", ["4", "5"], "45", []],
    ["a newline is Enter too", ["7\n"], "7\r\n", ["7\n"]],
    ["Backspace takes back one character", ["4", "5", "x", "\x7f", "\r"], "45x\b \b\r\n", ["45\n"]],
    ["Ctrl-H is Backspace", ["ab\b\r"], "ab\b \b\r\n", ["a\n"]],
    ["Backspace at the start of a line does nothing", ["\x7f", "1", "\r"], "1\r\n", ["1\n"]],
    ["Backspace takes back a whole character, not a byte", ["é€\x7f\r"], "é€\b \b\r\n", ["é\n"]],
    ["Ctrl-U takes back the line", ["abc\x15x\r"], "abc\b \b\b \b\b \bx\r\n", ["x\n"]],
    ["Ctrl-D at the start of a line ends the input", ["\x04"], "", ["EOF"]],
    ["Ctrl-D after text hands it over without a newline", ["3 7", "\x04"], "3 7", ["3 7"]],
    ["Ctrl-D twice: the text, then the end", ["9\x04\x04"], "9", ["9", "EOF"]],
    ["a pasted block is read a line at a time", ["3\r7\r45\r9\r"], "3\r\n7\r\n45\r\n9\r\n", ["3\n", "7\n", "45\n", "9\n"]],
    ["an empty line", ["\r"], "\r\n", ["\n"]],
    ["a tab is text", ["a\tb\r"], "a\tb\r\n", ["a\tb\n"]],
    ["arrows and other escapes are dropped", ["1\x1b[A\x1b[D\x1bOP2\r"], "12\r\n", ["12\n"]],
    ["other control keys are dropped", ["1\x01\x1a2\r"], "12\r\n", ["12\n"]],
    ["bytes beyond ASCII go as UTF-8", ["ü\r"], "ü\r\n", ["ü\n"]],
];

for (const [name, keys, echo, reads] of CASES) {
    test(name, () => {
        const got = session(keys);
        assert.equal(got.echo, echo);
        assert.deepEqual(got.reads, reads);
        assert.equal(got.interrupt, false);
    });
}

test("Ctrl-C asks to stop, and what follows it is not typed", () => {
    const got = session(["12\x0345\r"]);
    assert.deepEqual(got, { echo: "12^C", interrupt: true, reads: [] });
});

test("a read smaller than the line gets it in pieces", () => {
    assert.deepEqual(session(["abcdef\r"], 4).reads, ["abcd", "ef\n"]);
});

test("ready tells whether a read would get something", () => {
    const discipline = new LineDiscipline();
    discipline.type("12");
    assert.equal(discipline.ready, false);
    discipline.type("\r");
    assert.equal(discipline.ready, true);
    discipline.read(100);
    assert.equal(discipline.ready, false);
});

// What is typed and not yet read is kept up to a bound of 8 bytes here:
// the characters beyond it are refused and counted; a newline always fits
// after the last character taken; a read makes room again.
const BOUNDED = [
    // name, keys, echo, refused, reads
    ["up to the bound, all is taken", ["abcdef\r"], "abcdef\r\n", 0, ["abcdef\n"]],
    ["a line that reaches it is cut, and told", ["abcdefghij\r"], "abcdefg\r\n", 3, ["abcdefg\n"]],
    ["a character of several bytes counts them all", ["abcde€\r"], "abcde\r\n", 1, ["abcde\n"]],
    ["lines not yet read count", ["abc\rdefgh\r"], "abc\r\ndef\r\n", 2, ["abc\n", "def\n"]],
    ["with the bound full, even Enter is refused", ["abc\rdef\r\r"], "abc\r\ndef\r\n", 1, ["abc\n", "def\n"]],
    ["Backspace makes room", ["abcdefg\x7fxy\r"], "abcdefg\b \bx\r\n", 1, ["abcdefx\n"]],
    ["Ctrl-U makes room", ["abcdefg\x15abcdefg\r"], "abcdefg" + "\b \b".repeat(7) + "abcdefg\r\n", 0, ["abcdefg\n"]],
];

for (const [name, keys, echo, refused, reads] of BOUNDED) {
    test(`a bound of 8 bytes: ${name}`, () => {
        const discipline = new LineDiscipline(8);
        let shown = "";
        let count = 0;
        for (const key of keys) {
            const typed = discipline.type(key);
            shown += typed.echo;
            count += typed.refused;
            assert.ok(discipline.kept <= 8, `${discipline.kept} bytes kept`);
        }
        const got = [];
        for (let bytes; (bytes = discipline.read(100)) !== null;) got.push(decoder.decode(bytes));
        assert.equal(shown, echo);
        assert.equal(count, refused);
        assert.deepEqual(got, reads);
        assert.equal(discipline.kept, 0, "nothing kept once all is read");
    });
}

test("a read makes room for more", () => {
    const discipline = new LineDiscipline(8);
    assert.equal(discipline.type("abcdefg\r").refused, 0);
    assert.equal(discipline.type("x").refused, 1);
    assert.equal(decoder.decode(discipline.read(4)), "abcd");
    assert.equal(discipline.type("xyz\r").refused, 0);
    assert.equal(discipline.kept, 8);
});
