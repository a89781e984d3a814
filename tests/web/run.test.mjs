// A run of a program as the page makes it, with no page: lines handed over
// ahead or as each read waits, the end of input, stopping, and a screen
// that makes the program wait. The programs are the page's own, from the
// folder that DIALOGUES_PAGE names.
import assert from "node:assert/strict";
import { readFile } from "node:fs/promises";
import path from "node:path";
import { test } from "node:test";

import { Run } from "../../web/run.js";

const page = process.env.DIALOGUES_PAGE;
const modules = {};
const program = (name) => (modules[name] ??= readFile(path.join(page, "programs", `${name}.wasm`))
    .then((bytes) => WebAssembly.compile(bytes)));

// Runs `name`, handing over `ahead` before it starts and one of `turns`
// each time a read waits (a line with its newline; one ended by "\x04",
// Ctrl-D, is handed over without one, or is the end of input). Gives the exit status, what
// was written to each stream, and how many times a read waited.
async function converse(name, ahead, turns = [], screen = {}) {
    const written = { 1: "", 2: "" };
    let waits = 0;
    const run = new Run(name, {
        write: (fd, bytes) => {
            written[fd] += new TextDecoder().decode(bytes);
            return screen.write?.(fd, bytes);
        },
        waits: () => {
            waits++;
            const turn = turns.shift();
            if (turn === undefined) return run.stop();
            hand(turn);
            assert.equal(run.handed(), true, "the read goes on");
        },
    });
    const hand = (line) => {
        run.discipline.edit(line.replace(/[\n\x04]$/, ""));
        if (line.endsWith("\n")) run.discipline.enter();
        else run.discipline.end();
    };
    for (const line of ahead) hand(line);
    const exit = await run.start(program(name));
    assert.equal(run.ended, true);
    return { exit, stdout: written[1], stderr: written[2], waits };
}

const prompt = "enter the element in array\n";
const CASES = [
    // name, program, ahead, turns, exit, stdout
    ["findkey, every line typed ahead", "findkey", ["3\n", "7\n", "45\n", "9\n"], [], 0,
        `enter the size ${prompt.repeat(3)}element 45 found at 2 position`],
    ["findkey, a line at each wait", "findkey", [], ["3\n", "7\n", "45\n", "9\n"], 0,
        `enter the size ${prompt.repeat(3)}element 45 found at 2 position`],
    ["findkey, the input ended after the count", "findkey", ["2\n", "\x04"], [], 0,
        `enter the size ${prompt.repeat(2)}element not found`],
    ["spaceamp, a line handed over without a newline, then the end", "spaceamp", [], ["a b\x04", "\x04"], 0,
        "enter the string\noriginal string is a b\nnew string is a&b\n"],
    ["spaceamp, characters beyond ASCII", "spaceamp", ["\u00e9 \u{1F600}\n"], [], 0,
        "enter the string\noriginal string is \u00e9 \u{1F600}\nnew string is \u00e9&\u{1F600}\n"],
    ["evenloop reads nothing", "evenloop", [], [], 0, "\n2\n4\n6\n8\n\n2\nget lost"],
    ["charsum reads nothing", "charsum", [], [], 0, " sum= 99"],
    ["stopped while a read waits: null", "findkey", ["3\n"], [], null, `enter the size ${prompt}`],
];

for (const [name, program, ahead, turns, exit, stdout] of CASES) {
    test(name, async () => {
        const got = await converse(program, ahead, [...turns]);
        assert.deepEqual([got.exit, got.stdout, got.stderr], [exit, stdout, ""]);
    });
}

test("the program waits for a screen that asks it to, and goes on when it may", async () => {
    let release;
    let held = 0;
    const screen = {
        write: () => {
            held++;
            return new Promise((resolve) => (release = resolve));
        },
    };
    const running = converse("charsum", [], [], screen);
    await new Promise((resolve) => setTimeout(resolve, 50));
    assert.equal(held, 1, "one write, then the wait");
    release();
    assert.deepEqual(await running, { exit: 0, stdout: " sum= 99", stderr: "", waits: 0 });
});

test("stopped before it began, a program writes nothing", async () => {
    const run = new Run("charsum", { write: () => assert.fail("written"), waits: () => assert.fail("read") });
    run.stop();
    assert.equal(await run.start(program("charsum")), null);
});

test("output kept: the record of standard output", async () => {
    const run = new Run("findkey", { write: () => {}, waits: () => run.stop() });
    run.discipline.edit("1");
    run.discipline.enter();
    await run.start(program("findkey"));
    assert.equal(new TextDecoder().decode(run.stdout.tail()), `enter the size ${prompt}`);
    assert.equal(run.stdout.total, `enter the size ${prompt}`.length);
});
