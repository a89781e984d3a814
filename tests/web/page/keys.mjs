// The keys and the buttons: End input and Stop, keys after the end, a
// pasted block, lines put in at once, editing and recalling a line, the
// focus, and copying.
//
// Relies on: driver.mjs, opened by page.test.mjs, which runs this.
import assert from "node:assert/strict";
import { describe, test } from "node:test";

import { BOUND as INPUT } from "../../../web/line-discipline.js";
import {
    cannot,
    page,
    base,
    state,
    waitFor,
    stdout,
    text,
    start,
    paste,
    exitStatus,
    focused,
    PHONE,
    DESKTOP,
    ELEMENT,
} from "./driver.mjs";

export default function () {
    test("the buttons under the console end the input and stop the program", async () => {
        await start("spaceamp");
        await waitFor("reading");
        await page.type("a b");
        await page.click("#eof"); // hands over "a b" without a newline
        await waitFor("reading");
        await page.click("#eof"); // at the start of a line: the end of input
        await waitFor("ended");
        assert.equal(
            (await stdout()).toString("latin1"),
            "enter the string\noriginal string is a b\nnew string is a&b\n",
        );
        assert.equal(await page.evaluate(() => document.getElementById("eof").disabled), true, "off once ended");
        await start("findkey");
        await waitFor("reading");
        await page.type("4");
        await page.click("#stop");
        await waitFor("ended");
        assert.equal(await exitStatus(), "stopped");
        assert.equal(await text(), "enter the size 4^C");
    });

    test("the buttons under the console work from the keyboard", async () => {
        await start("spaceamp");
        await waitFor("reading");
        await page.type("a b");
        await page.evaluate(() => document.getElementById("eof").focus());
        await page.press("Enter"); // hands over "a b", and spaceamp reads on to the end of the line
        await page.waitFor(() => window.dialogues.text().endsWith("a b") && document.body.dataset.state === "reading");
        await page.press("Tab");
        assert.equal(await page.evaluate(() => document.activeElement.id), "stop");
        await page.press(" ");
        await waitFor("ended");
        assert.equal(await exitStatus(), "stopped");
        assert.equal(await text(), "enter the string\na b^C");
        assert.equal(await page.evaluate(() => document.activeElement.id), "again", "the focus on a button that shows");
    });

    describe("keys typed past the end start nothing and leave the answer on screen", () => {
        const answer = "enter the size 1 -18 .\nenter the element in array\nelement not found";
        const typedOn = async () => {
            await start("findkey");
            await waitFor("reading");
            await page.type("1 -18 .");
            await page.press("Enter");
            await waitFor("ended");
        };
        // A run starts in the handler of the key or tap that starts it,
        // and the page's state says so then: after a frame, for the screen
        // to show what the keys did, the state and text tell.
        const frame = () => page.waitFor(() => new Promise((resolve) => requestAnimationFrame(() => resolve(true))));
        const unchanged = async () => {
            await frame();
            assert.equal(await state(), "ended");
            assert.equal(await text(), answer);
            assert.equal(
                (await stdout()).toString("latin1"),
                "enter the size enter the element in array\nelement not found",
            );
        };

        test("Enter, text and Ctrl-D in the field", async () => {
            await typedOn();
            assert.equal(await focused(), "field", "the field keeps the focus");
            await page.press("Enter");
            await page.type("-51");
            await page.press("Enter");
            await page.ctrl("KeyD");
            await unchanged();
        });

        test("a second tap on End input, or on Stop", { skip: cannot.touch }, async () => {
            await page.viewport(...PHONE, true);
            try {
                await start("spaceamp");
                await waitFor("reading");
                await page.type("x y");
                await page.press("Enter");
                await waitFor("ended");
                await page.tap("#eof");
                await page.tap("#stop");
                await frame();
                assert.equal(await state(), "ended");
                assert.equal(await text(), "enter the string\nx y\noriginal string is x y\nnew string is x&y");
            } finally {
                await page.viewport(...DESKTOP);
            }
        });

        test("Escape, then Enter, runs the program again below the answer", async () => {
            await typedOn();
            await page.press("Escape");
            assert.equal(await focused(), "again");
            await page.press("Enter");
            await waitFor("reading");
            assert.equal(await text(), "enter the size");
            assert.ok(
                (await page.evaluate(() => window.dialogues.text(true))).endsWith(
                    `${answer}\n[findkey ended with exit status 0]\nenter the size`,
                ),
            );
        });
    });

    test(
        "a pasted block of lines is read as typed lines are, what follows the last newline left in the field",
        { skip: cannot.paste },
        async () => {
            await start("findkey");
            await waitFor("reading");
            await paste("3\n7\n45\n9");
            await page.waitFor(() => window.dialogues.text().endsWith("\n9"));
            await page.press("Enter");
            await waitFor("ended");
            const prompt = ELEMENT;
            assert.equal(
                (await stdout()).toString("latin1"),
                "enter the size " + prompt.repeat(3) + "element 45 found at 2 position",
            );
            // As at a terminal: the pasted lines are echoed as they come, before
            // the program reads them.
            assert.equal(
                await text(),
                "enter the size 3\n7\n45\n" + prompt.repeat(3) + "9\nelement 45 found at 2 position",
            );
        },
    );

    describe("lines put in at once reach the program, each in its turn", () => {
        const INSERTED = [
            // program, text put in at once, the link of what was given, the console's text
            [
                "spaceamp",
                "one two\nthree",
                "#spaceamp:one+two/",
                "enter the string\none two\noriginal string is one two\nnew string is one&two",
            ],
            [
                "findkey",
                "3\n7\n45\n",
                "#findkey:3/7/45/",
                "enter the size 3\n7\n45\nenter the element in array\nenter the element in array\n" +
                    "enter the element in array",
            ],
            [
                "findkey",
                "2\n\n45\n9",
                "#findkey:2//45/",
                "enter the size 2\n\n45\nenter the element in array\nenter the element in array\n9",
            ],
        ];
        for (const [program, put, fragment, shown] of INSERTED) {
            test(
                `${program}: ${JSON.stringify(put)} as one insertion (a suggestion, dictation)`,
                { skip: cannot.lines },
                async () => {
                    await start(program);
                    await waitFor("reading");
                    await page.insertText(put);
                    await page.waitFor((want) => window.dialogues.text() === want, shown);
                    assert.equal(await page.evaluate(() => window.dialogues.link()), base + fragment);
                    await page.ctrl("KeyC");
                    await waitFor("ended");
                },
            );
        }

        test(
            "a paste far beyond the input's bound is refused once, on a line of its own, and the status says so",
            { skip: cannot.paste },
            async () => {
                const put = ["3", ...Array.from({ length: 100_000 }, (_, i) => String(i + 1))].join("\n") + "\n";
                await start("findkey");
                await waitFor("reading");
                await page.evaluate(() => {
                    window.statuses = [];
                    const status = document.getElementById("status");
                    new MutationObserver(() => window.statuses.push(status.textContent)).observe(status, {
                        childList: true,
                        characterData: true,
                        subtree: true,
                    });
                });
                await paste(put);
                await waitFor("ended");
                const shown = await page.evaluate(() => window.dialogues.text(true));
                const notes = shown.match(/\[input full[^\]]*\]/g);
                assert.equal(notes.length, 1, notes.slice(0, 3).join(", "));
                const [line, taken, refused] =
                    /^\[input full: ([\d,]+) characters taken, ([\d,]+) refused\]$/m.exec(shown) ??
                    assert.fail(`the note stands on a line of its own: ${notes[0]}`);
                const number = (words) => Number(words.replaceAll(",", ""));
                assert.equal(number(taken) + number(refused), put.length);
                // (The bound's worth, and the count, which findkey read as it came.)
                assert.ok(Math.abs(number(taken) - INPUT) < 10, `${taken} characters taken`);
                assert.deepEqual(await page.evaluate(() => window.statuses), [
                    `${line.slice(1, -1).replace("input full", "The input is full")}.`,
                    "findkey ended with exit status 0.",
                ]);
                assert.ok(
                    shown.endsWith(`${line}\n${"enter the element in array\n".repeat(3)}element not found`),
                    "the dialogue's end on screen, after the note",
                );
            },
        );
    });

    test("a line is edited as in a text field: the arrows, Home, End, Delete and the word moves", async () => {
        await start("spaceamp");
        await waitFor("reading");
        await page.type("b d");
        await page.press("Home");
        await page.type("a ");
        await page.press("End");
        await page.type(" f");
        await page.press("ArrowLeft");
        await page.press("ArrowLeft");
        await page.type(" e"); // a b d e| f
        await page.ctrl("ArrowLeft"); // a b d |e f
        await page.press("Delete");
        await page.type("E");
        await page.press("Enter");
        await waitFor("ended");
        assert.equal(
            (await stdout()).toString("latin1"),
            "enter the string\noriginal string is a b d E f\nnew string is a&b&d&E&f\n",
        );
    });

    test("Up and Down recall the lines typed before; Down past the last gives back the line being typed", async () => {
        await start("findkey");
        for (const line of ["3", "7"]) {
            await waitFor("reading");
            await page.type(line);
            await page.press("Enter");
        }
        await waitFor("reading");
        await page.type("4");
        for (const key of ["ArrowUp", "ArrowUp", "ArrowDown", "ArrowDown"]) await page.press(key);
        await page.type("5");
        await page.press("Enter");
        await waitFor("reading");
        await page.press("ArrowUp");
        await page.press("Enter");
        await waitFor("ended");
        const prompt = ELEMENT;
        assert.equal(
            await text(),
            `enter the size 3\n${prompt}7\n${prompt}45\n${prompt}45\nelement 45 found at 2 position`,
        );
    });

    test("Tab and Shift-Tab move the focus as in a form; Esc and Ctrl-U clear the line", async () => {
        await start("findkey");
        await waitFor("reading");
        await page.type("12");
        await page.press("Escape");
        assert.equal(await text(), "enter the size");
        await page.type("34");
        await page.ctrl("KeyU");
        assert.equal(await text(), "enter the size");
        await page.press("Tab");
        assert.equal(await focused(), "eof");
        await page.ctrl("Tab", "Shift");
        assert.equal(await focused(), "field");
        await page.type("0");
        await page.press("Enter");
        await waitFor("ended");
        assert.equal(await text(), "enter the size 0\nelement not found");
    });

    test("a selection of the transcript copies its text, and Ctrl-C then copies and stops nothing", async () => {
        await start("findkey");
        await waitFor("reading");
        await page.type("2");
        await page.press("Enter");
        await waitFor("reading");
        const selected = await page.evaluate(() => {
            document.activeElement.blur();
            const range = document.createRange();
            range.selectNodeContents(document.getElementById("transcript").lastElementChild);
            getSelection().removeAllRanges();
            getSelection().addRange(range);
            return getSelection().toString();
        });
        assert.equal(selected.trimEnd(), "enter the size 2\nenter the element in array");
        await page.ctrl("KeyC");
        await page.evaluate(() => document.getElementById("field").focus());
        await page.type("45");
        await page.evaluate(() => document.getElementById("field").select());
        await page.ctrl("KeyC"); // the field's own selection
        await page.press("End");
        await page.press("Enter");
        // (Not stopped: the line is taken, and the next prompt comes.)
        await page.waitFor(() => window.dialogues.text().endsWith("45\nenter the element in array"));
        assert.equal(await waitFor("reading", "ended"), "reading", "not stopped");
        await page.ctrl("KeyC"); // nothing selected: the program stops
        await waitFor("ended");
        assert.equal(await exitStatus(), "stopped");
    });
}
