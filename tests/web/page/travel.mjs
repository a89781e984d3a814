// A dialogue that travels: its link, a file as its input, saving, and the
// page's policy against scripts not its own.
//
// Relies on: driver.mjs, opened by page.test.mjs, which runs this.
import assert from "node:assert/strict";
import { describe, test } from "node:test";
import { crc32 } from "node:zlib";

import { BOUND as INPUT } from "../../../web/line-discipline.js";
import { PART } from "../../../web/file-input.js";
import { DEFLATE_SLICE_BYTES } from "../../../web/link.js";
import { KEPT } from "../../../web/output-record.js";
import { CHARACTERS, LINES } from "../../../web/transcript.js";
import {
    page,
    base,
    waitFor,
    stdout,
    text,
    told,
    start,
    converse,
    flood,
    exitStatus,
    programsLoaded,
    provoked,
    ELEMENT,
} from "./driver.mjs";

export default function () {
    describe("a file given as input is named before the run's output, as a console shows the command", () => {
        const FILES = [
            // the file's name, how the transcript and the status name it
            ["numbers.txt", '"numbers.txt"'],
            ["a\u202Etxt.exe", '"a" U+202E "txt.exe"'],
        ];
        for (const [name, shown] of FILES) {
            test(
                name.replace(/[^ -~]/g, (c) => `U+${c.codePointAt(0).toString(16).toUpperCase()}`),
                async () => {
                    await start("findkey");
                    await waitFor("reading");
                    await page.evaluate((file) => {
                        const data = new DataTransfer();
                        data.items.add(new File(["3 7 45 9"], file));
                        const field = document.getElementById("file");
                        field.files = data.files;
                        field.dispatchEvent(new Event("change"));
                    }, name);
                    await waitFor("ended");
                    const prompt = ELEMENT;
                    assert.equal(
                        await text(),
                        `findkey < ${shown}\nenter the size ${prompt.repeat(3)}element 45 found at 2 position`,
                    );
                    assert.equal(
                        (await stdout()).toString("latin1"),
                        `enter the size ${prompt.repeat(3)}element 45 found at 2 position`,
                    );
                },
            );
        }
    });

    describe("a dialogue that travels: a link, a file as input, a saved transcript", () => {
        // Opens `address` as a page opened anew, and waits until its run
        // waits or has ended.
        const openAnew = async (address) => {
            await page.goto("about:blank");
            await page.goto(address);
            return waitFor("reading", "ended");
        };
        // What the page hands to a download, in place of the download:
        // its name and its bytes.
        const catchDownloads = () =>
            page.evaluate(() => {
                window.downloaded = [];
                const blobs = new Map();
                const make = URL.createObjectURL;
                URL.createObjectURL = (blob) => {
                    const url = make.call(URL, blob);
                    blobs.set(url, blob);
                    return url;
                };
                HTMLAnchorElement.prototype.click = function () {
                    window.downloaded.push({ name: this.download, blob: blobs.get(this.href) });
                };
            });
        const downloaded = () =>
            page.evaluate(async () =>
                Promise.all(
                    window.downloaded.map(async ({ name, blob }) => ({
                        name,
                        bytes: [...new Uint8Array(await blob.arrayBuffer())],
                    })),
                ),
            );

        test("a typed findkey dialogue and its link give the same output and transcript", async () => {
            await start("findkey");
            await converse({ program: "findkey", input: "3\n7\n45\n9\n", output: null });
            const typed = { stdout: await stdout(), text: await text() };
            const address = await page.evaluate(() => window.dialogues.link());
            assert.equal(address, `${base}#findkey:3/7/45/9/`);
            assert.ok(address.length - base.length < 60, "short");
            assert.equal(await openAnew(address), "ended");
            assert.deepEqual({ stdout: await stdout(), text: await text() }, typed);
            assert.equal(await told(), "findkey ended with exit status 0.");
        });

        test("a Ctrl-C and a line typed with no newline travel too", async () => {
            await start("spaceamp");
            await waitFor("reading");
            await page.type("a b");
            await page.ctrl("KeyD");
            await waitFor("reading");
            await page.type("c");
            await page.ctrl("KeyC");
            await waitFor("ended");
            const typed = await text();
            const address = await page.evaluate(() => window.dialogues.link());
            assert.equal(address, `${base}#spaceamp:a+b!c~`);
            await openAnew(address);
            assert.equal(await text(), typed);
            assert.equal(await exitStatus(), "stopped");
        });

        const WRITTEN = [
            // name, fragment, state, the console's text
            [
                "a link written by hand",
                "#spaceamp:one+two/",
                "ended",
                "enter the string\none two\noriginal string is one two\nnew string is one&two",
            ],
            [
                "a link whose program still waits after its last line leaves the field live",
                "#findkey:2/7/",
                "reading",
                "enter the size 2\nenter the element in array\n7\nenter the element in array",
            ],
            [
                "text beyond ASCII",
                "#spaceamp:%C3%A9+%E2%82%AC/",
                "ended",
                "enter the string\n\u00e9 \u20ac\noriginal string is \u00e9 \u20ac\nnew string is \u00e9&\u20ac",
            ],
            [
                "marks of byte order, two at a line's start and one after a letter",
                "#spaceamp:%EF%BB%BF%EF%BB%BFa%EF%BB%BF+b/",
                "ended",
                "enter the string\n\uFEFF\uFEFFa\uFEFF b\noriginal string is \uFEFF\uFEFFa\uFEFF b\n" +
                    "new string is \uFEFF\uFEFFa\uFEFF&b",
            ],
        ];
        for (const [name, hash, wanted, shown] of WRITTEN) {
            test(name, async () => {
                assert.equal(await openAnew(base + hash), wanted);
                assert.equal(await text(), shown);
            });
        }

        // (Compact forms made here as the page makes them: raw DEFLATE, then base64url.)
        const { constants, deflateRawSync } = process.getBuiltinModule("node:zlib");
        const compact = (program, text) => `#${program}=${deflateRawSync(Buffer.from(text)).toString("base64url")}`;
        const BAD = [
            // name, fragment, what the status says of it, the program that opens
            ["cut short", "#findkey:3/7/4", 'it is cut short: its last line, "4", has no key', "findkey"],
            [
                "a % cut short",
                "#spaceamp:a%4",
                'it has "%4" where a % must be followed by two hexadecimal digits',
                "findkey",
            ],
            ["tampered with", "#findkey=Zm9v", "its compressed input is cut short or changed", "findkey"],
            ["an unknown program", "#sh:rm+-rf/", 'it names "sh", not a program of this page', "findkey"],
            [
                "over the bound",
                `#spaceamp:${"a".repeat(1 << 16)}/`,
                `its input is over the ${INPUT} bytes that a link can give`,
                "findkey",
            ],
            // (The browser writes < > and the spaces as %XX; the = it leaves.)
            [
                "markup",
                "#spaceamp:<img src=x onerror=alert(1)>/",
                'it has "=", which must be written as %3D',
                "findkey",
            ],
            [
                "a right-to-left override that a compact link holds",
                compact("spaceamp", "abc\u202Edef/"),
                "it has U+202E, which must be written as %E2%80%AE",
                "findkey",
            ],
        ];
        for (const [name, hash, said, opens] of BAD) {
            test(`a link that cannot be read: ${name}; nothing of it runs`, async () => {
                await openAnew(base + hash);
                assert.equal(await told(), `This link could not be read: ${said}. Nothing of it was typed.`);
                assert.equal(await text(), opens === "findkey" ? "enter the size" : "enter the string");
                assert.equal(await page.evaluate(() => document.querySelectorAll("img").length), 0);
            });
        }

        test("a fragment changed by hand, or a link followed from the page, starts its dialogue", async () => {
            await page.goto(base);
            await waitFor("reading");
            await page.evaluate(() => (location.hash = "#spaceamp:x+y/"));
            await page.waitFor(() => window.dialogues.text().endsWith("new string is x&y"));
            await page.evaluate(() => {
                const a = document.body.appendChild(document.createElement("a"));
                a.href = "#findkey:1/45/";
                a.click();
                a.remove();
            });
            await page.waitFor(
                () =>
                    window.dialogues.text() ===
                    "enter the size 1\nenter the element in array\n45\n" + "element 45 found at 1 position",
            );
        });

        test("a compact fragment, then at once a readable one: the readable one runs, and is the link shared", async () => {
            await page.goto(base);
            await waitFor("reading");
            // The readable one as soon as the page has begun to read the
            // compact one (a listener after the page's).
            await page.evaluate(
                (first, second) =>
                    new Promise((resolve) => {
                        window.addEventListener("hashchange", () => resolve((location.hash = second)), { once: true });
                        location.hash = first;
                    }),
                compact("findkey", "3/7/45/9/"),
                "#findkey:1/45/",
            );
            assert.equal(await waitFor("ended"), "ended");
            assert.equal(
                await text(),
                "enter the size 1\nenter the element in array\n45\nelement 45 found at 1 position",
            );
            assert.equal(await page.evaluate(() => window.dialogues.link()), `${base}#findkey:1/45/`);
            assert.equal(await page.evaluate(() => location.hash), "#findkey:1/45/");
        });

        test("marks of byte order typed at a line's start come back from its link", async () => {
            await start("spaceamp");
            await waitFor("reading");
            await page.insertText("\uFEFF\uFEFF");
            await page.type("a b");
            await page.press("Enter");
            await waitFor("ended");
            const typed = await text();
            assert.equal(
                typed,
                "enter the string\n\uFEFF\uFEFFa b\noriginal string is \uFEFF\uFEFFa b\nnew string is \uFEFF\uFEFFa&b",
            );
            const address = await page.evaluate(() => window.dialogues.link());
            assert.equal(address, `${base}#spaceamp:%EF%BB%BF%EF%BB%BFa+b/`);
            assert.equal(await openAnew(address), "ended");
            assert.equal(await text(), typed);
        });

        test("a refused link's reason stays after the program that runs in its place has ended", async () => {
            await start("charsum");
            await waitFor("ended");
            await page.evaluate(() => (location.hash = "#spaceamp:%C3/"));
            await page.waitFor(() => document.getElementById("status").textContent.startsWith("This link"));
            await waitFor("ended");
            assert.equal(await text(), " sum= 99");
            assert.equal(
                await told(),
                'This link could not be read: it has "%C3", bytes that are not UTF-8 text. Nothing of it was typed.',
            );
        });

        test("a compact link that would inflate to 300 MiB is refused, having handed its decompressor a few slices", async () => {
            // DEFLATE of 1 MiB of a's, ended with no final block, 300 times
            // over, then an empty final block: about 0.4 MB of link.
            const piece = deflateRawSync(Buffer.alloc(1 << 20, "a"), { finishFlush: constants.Z_SYNC_FLUSH });
            const deflated = Buffer.concat([...Array(300).fill(piece), Buffer.from([3, 0])]);
            const bomb = `#spaceamp=${deflated.toString("base64url")}`;
            await waitFor("reading", "ended");
            await programsLoaded();
            // The bytes that the page's code writes to a stream and reads
            // from one while it reads the link: only link.js's inflating
            // uses streams meanwhile.
            await page.evaluate(() => {
                const counted = (window.streamed = { written: 0, read: 0 });
                const { write } = WritableStreamDefaultWriter.prototype;
                const { read } = ReadableStreamDefaultReader.prototype;
                WritableStreamDefaultWriter.prototype.write = function (chunk) {
                    counted.written += chunk?.byteLength ?? 0;
                    return write.call(this, chunk);
                };
                ReadableStreamDefaultReader.prototype.read = function () {
                    return read.call(this).then((result) => {
                        counted.read += result.value?.byteLength ?? 0;
                        return result;
                    });
                };
                window.unstreamed = () => {
                    Object.assign(WritableStreamDefaultWriter.prototype, { write });
                    Object.assign(ReadableStreamDefaultReader.prototype, { read });
                };
            });
            await page.evaluate((hash) => {
                location.hash = hash;
            }, bomb);
            await page.waitFor(() => document.getElementById("status").textContent.startsWith("This link"));
            const { written, read } = await page.evaluate(() => (window.unstreamed(), window.streamed));
            assert.equal(
                await told(),
                "This link could not be read: its compressed input unpacks to more than a link can give. Nothing of it was typed.",
            );
            // It stops at the first slice past three bytes a byte of the
            // bound: a few of the link's 300 kB go in, and what comes out
            // is the bound's readable form and at most one slice's output.
            assert.ok(written > 0 && written <= 4 * DEFLATE_SLICE_BYTES, `${written} bytes handed to the decompressor`);
            assert.ok(written < deflated.length / 50);
            assert.ok(read > 3 * INPUT && read <= 3 * INPUT + 1032 * DEFLATE_SLICE_BYTES, `${read} bytes read from it`);
        });

        test("an input too long to share is said to be, and no part of it is shared", async () => {
            await start("findkey");
            await waitFor("reading");
            await page.type("3");
            await page.press("Enter");
            for (let i = 0; i < 3; i++) {
                await waitFor("reading");
                await page.insertText(`${" ".repeat(29999)}1`);
                await page.press("Enter");
            }
            await waitFor("ended");
            assert.equal(await page.evaluate(() => window.dialogues.link()), null);
            assert.equal(await told(), "This run's input is too long to share as a link.");
        });

        test("a file's bytes as input, as program < file gives them: findkey of 2,000,000 values", async () => {
            const count = 2_000_000;
            const value = (i) => ((i * 7919) % 4001) - 2000;
            let at = -1;
            for (let i = 0; i < count && at === -1; i++) if (value(i) === 45) at = i + 1;
            const prompt = ELEMENT;
            const want = Buffer.from(
                `enter the size ${prompt.repeat(count)}element 45 found at ${at} position`,
                "latin1",
            );
            await start("findkey");
            await waitFor("reading");
            await page.evaluate((n) => {
                const lines = [`${n}`];
                for (let i = 0; i < n; i++) lines.push(String(((i * 7919) % 4001) - 2000));
                window.numbers = new File([lines.join("\n"), "\n"], "numbers.txt");
            }, count);
            // What the page holds meanwhile, at each frame: the bytes kept
            // of the output and of the input not yet read, and the largest
            // part read from the file at once.
            await page.evaluate(() => {
                const held = (window.held = { output: 0, input: 0, part: 0, frames: 0 });
                const part = (bytes) => (held.part = Math.max(held.part, bytes));
                const { slice } = Blob.prototype;
                Blob.prototype.slice = function (from = 0, end = this.size) {
                    part(Math.min(end, this.size) - from);
                    return slice.call(this, from, end);
                };
                const byob = globalThis.ReadableStreamBYOBReader?.prototype;
                const { read } = byob ?? {};
                if (byob)
                    byob.read = function (view) {
                        part(view.byteLength);
                        return read.call(this, view);
                    };
                const sample = () => {
                    const { output, input } = window.dialogues.kept();
                    held.output = Math.max(held.output, output);
                    held.input = Math.max(held.input, input);
                    held.frames++;
                    if (document.body.dataset.state === "ended") {
                        Blob.prototype.slice = slice;
                        if (byob) byob.read = read;
                    } else requestAnimationFrame(sample);
                };
                requestAnimationFrame(sample);
            });
            await page.evaluate(() => {
                const data = new DataTransfer();
                data.items.add(window.numbers);
                delete window.numbers;
                const field = document.getElementById("file");
                field.files = data.files;
                field.dispatchEvent(new Event("change"));
            });
            await waitFor("ended");
            const { total, crc32: digest } = await page.evaluate(() => window.dialogues.output());
            assert.deepEqual([total, digest], [want.length, crc32(want)]);
            assert.equal(await told(), "findkey ended with exit status 0.");
            assert.ok((await text()).endsWith(`${prompt}element 45 found at ${at} position`));
            const shown = await page.evaluate(() => document.getElementById("transcript").textContent);
            assert.ok(shown.split("\n").length <= LINES + 1 && shown.length <= CHARACTERS, "the transcript's bounds");
            const held = await page.evaluate(() => window.held);
            assert.ok(held.part > 0 && held.part <= PART, `a part of ${held.part} bytes read at once`);
            assert.ok(held.output <= KEPT, `${held.output} bytes of output kept`);
            assert.ok(held.input <= INPUT, `${held.input} bytes of input held`);
        });

        test("a file dropped on the console: spaceamp of a 10 MB line", async () => {
            const size = 10_000_000;
            const line = Buffer.alloc(size, "ab c");
            const want = Buffer.concat([
                Buffer.from("enter the string\noriginal string is "),
                line,
                Buffer.from("\nnew string is "),
                Buffer.from(line.toString("latin1").replaceAll(" ", "&")),
                Buffer.from("\n"),
            ]);
            await start("spaceamp");
            await waitFor("reading");
            await page.evaluate((n) => {
                const file = new File(["ab c".repeat(n / 4), "\n"], "line.txt");
                const data = new DataTransfer();
                data.items.add(file);
                const box = document.getElementById("console");
                box.dispatchEvent(new DragEvent("dragover", { dataTransfer: data, bubbles: true, cancelable: true }));
                box.dispatchEvent(new DragEvent("drop", { dataTransfer: data, bubbles: true, cancelable: true }));
            }, size);
            await waitFor("ended");
            const { total, crc32: digest } = await page.evaluate(() => window.dialogues.output());
            assert.deepEqual([total, digest], [want.length, crc32(want)]);
            assert.match(await told(), /spaceamp ended with exit status 0/);
            assert.equal(await page.evaluate(() => window.dialogues.link()), null, "a file is not shared");
            assert.equal(await told(), "A file given as input cannot be shared as a link.");
        });

        test("Save downloads the console's text; Save output standard output's bytes, when all of it is kept", async () => {
            await page.goto(base); // (a transcript that holds all that it was given)
            await waitFor("reading");
            await start("spaceamp");
            await waitFor("reading");
            await page.type("a b \u00e9");
            await page.press("Enter");
            await waitFor("ended");
            await catchDownloads();
            // (Said once the file is made.)
            const said = (words) => page.waitFor((w) => document.getElementById("status").textContent === w, words);
            await page.click("#save");
            await said("Transcript saved.");
            await page.click("#save-output");
            await said("Output saved.");
            const [transcript, output] = await downloaded();
            const all = await page.evaluate(() => window.dialogues.text(true));
            assert.match(transcript.name, /^spaceamp-\d{4}-\d\d-\d\dT\d\d-\d\d-\d\d\.txt$/);
            assert.equal(Buffer.from(transcript.bytes).toString("utf8"), `${all}\n`);
            assert.match(output.name, /^spaceamp-.*\.out$/);
            assert.deepEqual(Buffer.from(output.bytes), await stdout());

            // A run of more lines than the transcript keeps: the file and
            // the status line say how many of the first are no longer held.
            const lines = () =>
                page.evaluate(() => document.getElementById("transcript").textContent.split("\n").length - 1);
            // findkey given `n` values, the last 45, as a file: gives the
            // lines that the transcript held before, and those that the page
            // adds of its own (the end of the run that the file stopped...).
            const ones = async (n) => {
                await start("findkey");
                await waitFor("reading");
                const held = await lines();
                await page.evaluate((count) => {
                    const data = new DataTransfer();
                    data.items.add(new File([`${count}\n${"1\n".repeat(count - 1)}45\n`], "ones.txt"));
                    const field = document.getElementById("file");
                    field.files = data.files;
                    field.dispatchEvent(new Event("change"));
                }, n);
                await waitFor("ended");
                return held;
            };
            const before = await ones(10);
            const pages = (await lines()) - before - 10;
            const count = 6000;
            const gone = ((await ones(count)) + pages + count - LINES).toLocaleString("en-US");
            await catchDownloads();
            await page.click("#save");
            await said(`Transcript saved; its first ${gone} lines are no longer held.`);
            const [long] = await downloaded();
            const kept = await page.evaluate(() => window.dialogues.text(true));
            assert.ok(
                kept.endsWith(`enter the element in array\nelement 45 found at ${count} position`),
                kept.slice(-80),
            );
            assert.equal(
                Buffer.from(long.bytes).toString("utf8"),
                `[${gone} earlier lines are no longer held]\n${kept}\n`,
            );
            await flood();
            await page.ctrl("KeyC");
            await waitFor("ended");
            await catchDownloads();
            await page.click("#save-output");
            await page.waitFor(() =>
                /the page keeps only the last .*cannot be saved/.test(document.getElementById("status").textContent),
            );
            assert.deepEqual(await downloaded(), [], "no part saved as if whole");
        });

        test("a line of 30 MB written at once: its end in the transcript, all of it in the output's count and CRC", async () => {
            // (Six bytes, so that the slices of a megabyte cut the two-byte
            // character at each of their edges in turn. Characters that the
            // console's font lacks take the browser seconds to lay out in a
            // line this long: the cuts of the others are tested without a page.)
            const unit = "ab c\u00e9";
            const repeat = 5_000_000;
            const line = Buffer.from(unit.repeat(repeat));
            const want = Buffer.concat([
                Buffer.from("enter the string\noriginal string is "),
                line,
                Buffer.from("\nnew string is "),
                Buffer.from(unit.replaceAll(" ", "&").repeat(repeat)),
                Buffer.from("\n"),
            ]);
            await start("spaceamp");
            await waitFor("reading");
            await page.evaluate(
                (text, n) => {
                    const data = new DataTransfer();
                    data.items.add(new File([text.repeat(n), "\n"], "line.txt"));
                    const field = document.getElementById("file");
                    field.files = data.files;
                    field.dispatchEvent(new Event("change"));
                },
                unit,
                repeat,
            );
            await waitFor("ended");
            const { total, crc32: digest } = await page.evaluate(() => window.dialogues.output());
            assert.deepEqual([total, digest], [want.length, crc32(want)]);
            assert.equal(await told(), "spaceamp ended with exit status 0.");
            // The transcript holds the last CHARACTERS characters of the output.
            const shown = await page.evaluate(() => document.getElementById("transcript").textContent);
            assert.equal(shown.length, CHARACTERS);
            assert.ok(shown === want.toString("utf8").slice(-CHARACTERS), "the line's end, as written");
        });

        test("the page runs no script but its own: an inline one is refused", async () => {
            // (The browser's console tells of the refusal, whenever its
            // message comes: that is no error of the page's.)
            provoked.push((error) => /inline script/i.test(error) && /Content.Security.Policy|directive/i.test(error));
            const ran = await page.evaluate(
                () =>
                    new Promise((resolve) => {
                        document.addEventListener("securitypolicyviolation", () => resolve(window.ran ?? "refused"), {
                            once: true,
                        });
                        const script = document.createElement("script");
                        script.textContent = "window.ran = 'ran'";
                        document.head.append(script);
                    }),
            );
            assert.equal(ran, "refused");
        });
    });
}
