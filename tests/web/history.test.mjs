// Up and Down through the lines typed before, one row a case: the steps
// (a line handed over, or a key with the line being typed then), and what
// each key gives to show (null: nothing to go to).
import assert from "node:assert/strict";
import { test } from "node:test";

import { HISTORY, History } from "../../web/history.js";

function play(steps) {
    const history = new History();
    const shown = [];
    for (const step of steps) {
        if (typeof step === "string") history.add(step);
        else shown.push(history.browse(step.key === "Up" ? -1 : 1, step.typing ?? ""));
    }
    return shown;
}
const up = (typing) => ({ key: "Up", typing });
const down = (typing) => ({ key: "Down", typing });

const CASES = [
    // name, steps, shown
    ["nothing typed before: nothing to recall", [up("x"), down("x")], [null, null]],
    [
        "Up gives the last line, then the one before, and stays at the first",
        ["3", "7", up("4"), up(), up()],
        ["7", "3", "3"],
    ],
    [
        "Down past the last gives back the line being typed",
        ["3", "7", up("4"), up(), down(), down()],
        ["7", "3", "7", "4"],
    ],
    ["Down before any Up goes nowhere", ["3", down("4")], [null]],
    ["an empty line is not kept", ["3", "", up()], ["3"]],
    ["the same line twice is kept once", ["3", "3", up(), up()], ["3", "3"]],
    ["the same line apart is kept again", ["3", "7", "3", up(), up(), up()], ["3", "7", "3"]],
    [
        "the same line twice after others: the last kept once",
        ["1", "2", "3", "3", up(), up(), up(), up()],
        ["3", "2", "1", "1"],
    ],
    ["a line handed over ends the browsing", ["3", "7", up("a"), "9", up("b"), down()], ["7", "9", "b"]],
];

for (const [name, steps, shown] of CASES) {
    test(name, () => assert.deepEqual(play(steps), shown));
}

test(`at most ${HISTORY} lines are kept, the oldest dropped`, () => {
    const history = new History();
    for (let i = 0; i <= HISTORY; i++) history.add(String(i));
    const lines = history.lines;
    assert.deepEqual([lines.length, lines[0], lines.at(-1)], [HISTORY, "1", String(HISTORY)]);
    let shown;
    for (let i = 0; i < HISTORY + 5; i++) shown = history.browse(-1, "");
    assert.equal(shown, "1", "Up stops at the oldest kept");
});
