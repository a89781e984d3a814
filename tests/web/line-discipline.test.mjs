// What a read gets of the lines typed, one row a case: the field's text
// as it changes, and the keys that hand a line over; then each read's
// text. And the bound on what is typed and not yet read, in UTF-8 bytes.
import assert from "node:assert/strict";
import { test } from "node:test";

import { LineDiscipline, bytes as counted, sharedEnds } from "../../web/line-discipline.js";

const decoder = new TextDecoder();

// Plays `steps` on a discipline: a string is the field's text now,
// "Enter", "Ctrl-D" and "Ctrl-U" the keys. Gives each read's text ("EOF"
// for an end of input), the lines handed over, and the characters
// refused.
function play(steps, { bound, most = 100 } = {}) {
    const discipline = new LineDiscipline(bound);
    const handed = [];
    let refused = 0;
    for (const step of steps) {
        if (step === "Enter") handed.push(discipline.enter());
        else if (step === "Ctrl-D") handed.push(discipline.end());
        else if (step === "Ctrl-U") discipline.clear();
        else refused += discipline.edit(step).refused;
        if (bound !== undefined) assert.ok(discipline.kept <= bound, `${discipline.kept} bytes kept`);
    }
    const reads = [];
    for (let bytes; (bytes = discipline.read(most)) !== null;)
        reads.push(bytes.length === 0 ? "EOF" : decoder.decode(bytes));
    assert.equal(discipline.kept, bytes(discipline.typed), "all but the line being typed is read");
    return { reads, handed, refused };
}
const bytes = (text) => new TextEncoder().encode(text).length;

// The bytes counted are those that TextEncoder writes, for each kind of
// character, and a surrogate without its pair, at each place in a text.
test("a text's UTF-8 bytes, counted as TextEncoder writes them", () => {
    const KINDS = [
        "a",
        "\x7f",
        "\x80",
        "ü",
        "\u07ff",
        "\u0800",
        "€",
        "\uffff",
        "\u{1F600}",
        "\ud83d",
        "\udbff",
        "\udc00",
        "\ude00",
    ];
    for (const kind of KINDS) {
        for (const text of [
            kind,
            `x${kind}`,
            `${kind}y`,
            `x${kind}y`,
            `${kind}${kind}`,
            `\ud83d${kind}`,
            `${kind}\ude00`,
        ]) {
            assert.equal(counted(text), bytes(text), JSON.stringify(text));
        }
    }
    assert.equal(counted(""), 0);
});

const CASES = [
    // name, steps, reads
    ["a line and Enter", ["4", "45", "Enter"], ["45\n"]],
    ["nothing handed over before Enter", ["4", "45"], []],
    ["the field's last text is what goes", ["45x", "45", "Enter"], ["45\n"]],
    ["Ctrl-U takes back the line", ["abc", "Ctrl-U", "x", "Enter"], ["x\n"]],
    ["Ctrl-D at an empty line ends the input", ["Ctrl-D"], ["EOF"]],
    ["Ctrl-D after text hands it over without a newline", ["3 7", "Ctrl-D"], ["3 7"]],
    ["Ctrl-D twice: the text, then the end", ["9", "Ctrl-D", "Ctrl-D"], ["9", "EOF"]],
    ["lines typed ahead are read in turn", ["3", "Enter", "7", "Enter", "45", "Enter"], ["3\n", "7\n", "45\n"]],
    ["an empty line", ["Enter"], ["\n"]],
    ["a tab is text", ["a\tb", "Enter"], ["a\tb\n"]],
    ["characters beyond ASCII go as UTF-8", ["ü€\u{1F600}", "Enter"], ["ü€\u{1F600}\n"]],
];

for (const [name, steps, reads] of CASES) {
    test(name, () => assert.deepEqual(play(steps).reads, reads));
}

test("a read smaller than the line gets it in pieces", () => {
    assert.deepEqual(play(["abcdef", "Enter"], { most: 4 }).reads, ["abcd", "ef\n"]);
});

test("Enter and Ctrl-D give the line that they handed over", () => {
    assert.deepEqual(play(["12", "Enter", "3", "Ctrl-D", "Ctrl-D"]).handed, ["12", "3", ""]);
});

test("ready tells whether a read would get something", () => {
    const discipline = new LineDiscipline();
    discipline.edit("12");
    assert.equal(discipline.ready, false);
    discipline.enter();
    assert.equal(discipline.ready, true);
    discipline.read(100);
    assert.equal(discipline.ready, false);
});

// What is typed and not yet read is kept up to a bound of 8 bytes here:
// of the text that goes in, the characters from the first that would not
// fit are refused, wherever in the line it goes in; a newline always fits
// after the last character taken; a read makes room again.
const BOUNDED = [
    // name, steps, refused, reads
    ["up to the bound, all is taken", ["abcdefg", "Enter"], 0, ["abcdefg\n"]],
    ["a line that reaches it is cut, and told", ["abcdefghij", "Enter"], 3, ["abcdefg\n"]],
    ["text put in at the end is cut", ["ab", "abcdefghijXY"], 5, []],
    ["text put in the middle keeps what follows it", ["abcd", "abxxxxxcd", "Enter"], 2, ["abxxxcd\n"]],
    ["2- and 3-byte characters count as 2 and 3", ["aé", "aé€", "aé€é", "Enter"], 1, ["aé€\n"]],
    ["a character that does not fit whole is refused whole", ["abcde€", "Enter"], 1, ["abcde\n"]],
    ["4-byte characters count as 4", ["\u{1F600}\u{1F600}", "Enter"], 1, ["\u{1F600}\n"]],
    [
        "no character is split at the edges of what went in",
        ["\u{1F600}", "\u{1F600}\u{1F601}", "Enter"],
        1,
        ["\u{1F600}\n"],
    ],
    ["after the first refused, the rest is refused too", ["abcde€ab"], 3, []],
    ["lines not yet read count", ["abc", "Enter", "defgh", "Enter"], 2, ["abc\n", "def\n"]],
    ["with the bound full, Enter is refused", ["abc", "Enter", "def", "Enter", "Enter"], 0, ["abc\n", "def\n"]],
    ["a shorter line makes room", ["abcdefg", "abcdef", "abcdefxy", "Enter"], 1, ["abcdefx\n"]],
    ["Ctrl-U makes room", ["abcdefg", "Ctrl-U", "abcdefg", "Enter"], 0, ["abcdefg\n"]],
];

for (const [name, steps, refused, reads] of BOUNDED) {
    test(`a bound of 8 bytes: ${name}`, () => {
        const got = play(steps, { bound: 8 });
        assert.equal(got.refused, refused);
        assert.deepEqual(got.reads, reads);
    });
}

test("the field is given back as kept, with the caret after what went in", () => {
    const discipline = new LineDiscipline(8);
    discipline.edit("abcd");
    assert.deepEqual(discipline.edit("abXYZWVcd"), { value: "abXYZcd", caret: 5, refused: 2 });
    assert.equal(discipline.typed, "abXYZcd");
});

test("with the bound full, Enter hands nothing over", () => {
    const discipline = new LineDiscipline(8);
    discipline.edit("abc");
    discipline.enter();
    discipline.edit("def");
    discipline.enter();
    assert.equal(discipline.enter(), null);
    assert.equal(discipline.kept, 8);
});

test("a read makes room for more", () => {
    const discipline = new LineDiscipline(8);
    discipline.edit("abcdefg");
    discipline.enter();
    assert.equal(discipline.edit("x").refused, 1);
    assert.equal(decoder.decode(discipline.read(4)), "abcd");
    assert.equal(discipline.edit("xyz").refused, 0);
    discipline.enter();
    assert.equal(discipline.kept, 8);
});

// Edits of the field's text at the bound, one row a case: insertions,
// deletions and replacements at the start, in the middle and at the end,
// and across surrogate pairs (a character beyond the BMP is two UTF-16
// units, four UTF-8 bytes): what goes in is what lies between the part
// that stayed at the start and the part that stayed at the end, never
// half a character. Gives the line kept and the characters refused.
const EDITS = [
    // name, bound, steps (the field's text), the line kept, refused
    ["an insertion at the start", 6, ["abc", "xyzabc"], "xyabc", 1],
    ["an insertion in the middle", 5, ["ac", "axyzc"], "axyc", 1],
    ["an insertion at the end", 5, ["ab", "abxyz"], "abxy", 1],
    ["a deletion in the middle", 4, ["abc", "ac"], "ac", 0],
    ["a replacement in the middle", 5, ["abc", "aXYZc"], "aXYc", 1],
    ["text that repeats what is there: the part at the end is not counted twice", 3, ["aa", "aaa"], "aa", 1],
    // (Half a character would count 3 bytes, and the half left beside it 3:
    // these bounds leave room for the whole one alone.)
    ["a character for another sharing its first unit", 7, ["a\u{1F600}b", "a\u{1F601}b"], "a\u{1F601}b", 0],
    ["a character for another sharing its last unit", 5, ["\u{1F600}", "\u{1FA00}"], "\u{1FA00}", 0],
    [
        "a character put in before one that shares the last unit of the one it replaces",
        5,
        ["\u{1F600}", "y\u{1FA00}"],
        "y",
        1,
    ],
    ["a character put in before another beyond the BMP", 6, ["\u{1F600}", "x\u{1F600}"], "x\u{1F600}", 0],
    [
        "a character put in between two beyond the BMP",
        9,
        ["\u{1F600}\u{1F600}", "\u{1F600}y\u{1F600}"],
        "\u{1F600}\u{1F600}",
        1,
    ],
];

for (const [name, bound, steps, typed, refused] of EDITS) {
    test(`an edit at a bound of ${bound} bytes: ${name}`, () => {
        const discipline = new LineDiscipline(bound);
        let count = 0;
        for (const step of steps) count += discipline.edit(step).refused;
        assert.deepEqual([discipline.typed, count], [typed, refused]);
        assert.equal(discipline.kept, new TextEncoder().encode(typed).length);
    });
}

// Each character counts its UTF-8 bytes, at each edge of their sizes: with
// 12 bytes of room (a bound of 13, one kept for the newline), 13 of them
// go in as far as they fit.
const SIZES = [
    ["\x7f", 1],
    ["\x80", 2],
    ["\u07ff", 2],
    ["\u0800", 3],
    ["\uffff", 3],
    ["\u{10000}", 4],
    ["\u{10ffff}", 4],
];
for (const [c, size] of SIZES) {
    test(`U+${c.codePointAt(0).toString(16).toUpperCase().padStart(4, "0")} counts ${size} bytes`, () => {
        const discipline = new LineDiscipline(13);
        const { refused } = discipline.edit(c.repeat(13));
        assert.deepEqual([refused, discipline.kept], [13 - Math.floor(12 / size), Math.floor(12 / size) * size]);
    });
}

test("where the caret goes when what went in is refused: after the text that stayed before it", () => {
    const discipline = new LineDiscipline(3);
    discipline.edit("aa");
    assert.deepEqual(discipline.edit("aaa"), { value: "aa", caret: 2, refused: 1 });
});

test("a read of exactly a line's length takes it whole, and the next read the next line", () => {
    assert.deepEqual(play(["ab", "Enter", "cd", "Enter"], { most: 3 }).reads, ["ab\n", "cd\n"]);
});

test("Ctrl-U then Enter hands over an empty line", () => {
    assert.deepEqual(play(["abc", "Ctrl-U", "Enter"]).reads, ["\n"]);
});

test("the shared ends of an edit, never inside a character", () => {
    const CASES = [
        // before, after, [start, end]
        ["abc", "abc", [3, 0]],
        ["abc", "abxc", [2, 1]],
        ["", "x", [0, 0]],
        ["a\u{1F600}", "a\u{1F601}", [1, 0]],
        ["\u{1F600}b", "\u{1F601}b", [0, 1]],
    ];
    for (const [before, after, ends] of CASES)
        assert.deepEqual(sharedEnds(before, after), ends, `${before} to ${after}`);
});
