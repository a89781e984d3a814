// An exercise's package for a course site, as a course site runs it: the
// package that the page makes (window.dialogues.scorm) unpacked and
// served, its launch file in a frame of a course page whose SCORM runtime
// is scorm-again's, as course sites offer one, and the exercise answered
// in the frame: the runtime then holds the score and the result, in each
// SCORM version that the page speaks. The same exercise makes the same
// bytes.
//
// Relies on: driver.mjs, opened by page.test.mjs, which runs this; Python's
// zipfile to unpack the package; scorm-again, from the tests' packages.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdtemp, readFile, rm, writeFile } from "node:fs/promises";
import { tmpdir } from "node:os";
import path from "node:path";
import { after, before, describe, test } from "node:test";

import { serve, stopServer } from "../serve.mjs";
import { DESKTOP, base, cannot, options, page, programsLoaded, untilAsked, waitFor } from "./driver.mjs";

const EXERCISE = {
    program: "findkey",
    input: "3\n7\n45\n9\n",
    ask: [
        { step: 5, what: { variable: "count" } },
        { step: 9, what: "line" },
        { step: 12, what: "output" },
    ],
};

// Each version: its runtime's script and class, the window property that
// it is offered as, the pass mark of the exercise answered (two of three
// right), and what the runtime holds once the exercise is done.
const VERSIONS = [
    {
        version: "1.2",
        pass: 2,
        expected: ["passed", "2", "0", "3", true],
        script: "scorm12.min.js",
        runtime: "Scorm12API",
        as: "API",
        held: () => {
            const { core } = window.API.cmi;
            return [core.lesson_status, core.score.raw, core.score.min, core.score.max, window.API.isTerminated()];
        },
    },
    {
        version: "2004",
        pass: 3,
        expected: ["completed", "failed", "2", "0", "3", "0.6666667", true],
        script: "scorm2004.min.js",
        runtime: "Scorm2004API",
        as: "API_1484_11",
        held: () => {
            const { cmi } = window.API_1484_11;
            return [
                cmi.completion_status,
                cmi.success_status,
                cmi.score.raw,
                cmi.score.min,
                cmi.score.max,
                cmi.score.scaled,
                window.API_1484_11.isTerminated(),
            ];
        },
    },
];

// The course page: the runtime, offered as course sites offer it, and the
// package's launch file in a frame.
const COURSE = ({ script, runtime, as }) =>
    `<!doctype html><html lang="en"><title>A course</title><link rel="icon" href="data:,">` +
    `<script src="/${script}"></script><script>window.${as} = new ${runtime}({ logLevel: 5 });</script>` +
    `<body style="margin: 0"><iframe src="launch.html" title="The exercise" width="1000" height="760" ` +
    `style="border: 0"></iframe></body></html>`;

export default function () {
    describe("an exercise's package, in a course site", { skip: cannot.served }, () => {
        let folder;
        before(async () => {
            folder = await mkdtemp(path.join(tmpdir(), "package-"));
        });
        // (The tests' page, once what it loads after its first prompt has
        // come: a page left while its scripts load logs their loads cut off.)
        const back = async () => {
            await page.goto(base);
            await waitFor("reading");
            await programsLoaded();
        };
        after(async () => {
            await rm(folder, { recursive: true, force: true });
            await page.viewport(...DESKTOP);
            await back();
        });

        for (const { version, pass, expected, script, runtime, as, held } of VERSIONS) {
            test(`SCORM ${version}: the course site's runtime holds the score, and passed or failed`, async () => {
                const link = await page.evaluate((asked) => window.dialogues.exerciseLink(asked), {
                    ...EXERCISE,
                    pass,
                });
                const made = (v) => page.evaluate(async (l, w) => [...(await window.dialogues.scorm(l, w))], link, v);
                const bytes = Buffer.from(await made(version));
                assert.deepEqual(Buffer.from(await made(version)), bytes, "the same exercise, the same bytes");
                const own = path.join(folder, version);
                const zip = `${own}.zip`;
                await writeFile(zip, bytes);
                execFileSync(options.python, ["-m", "zipfile", "-e", zip, own]);
                assert.match(
                    await readFile(path.join(own, "launch.html"), "utf8"),
                    /url=index\.html#findkey:3\/7\/45\/9\//,
                );
                await writeFile(path.join(own, "course.html"), COURSE({ script, runtime, as }));
                const scorm = path.join(options["node-modules"], "scorm-again", "dist", script);
                const course = await serve(own, { files: { [`/${script}`]: scorm } });
                try {
                    await page.enterFrame(new URL("course.html", course.base).href);
                    await page.waitFor(() => window.dialogues?.view()?.exercise?.of === 3);
                    await page.click("#console"); // (a person clicks in the frame: it has the focus)
                    for (const answer of ["3", "26", "enter the element in array"]) {
                        const { asked } = (await untilAsked()).exercise;
                        await page.type(answer);
                        await page.press("Enter");
                        await page.waitFor((n) => window.dialogues.view().exercise.asked === n, asked + 1);
                    }
                    await page.waitFor(() => document.querySelector("#view .exercise .course").textContent !== "");
                    assert.equal(
                        await page.evaluate(() => document.querySelector("#view .exercise .course").textContent),
                        "The score was sent to the course.",
                    );
                    assert.deepEqual(await page.outside(held), expected);
                } finally {
                    await back();
                    await stopServer(course);
                }
            });
        }
    });
}
