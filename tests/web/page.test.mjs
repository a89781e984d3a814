// The page in a real browser, driven as a person drives it: for rows of the
// console tests, it waits for each prompt to show, types the reply and
// presses Enter (or Ctrl-D where the input ends without a newline, and at
// the end of input), then compares standard output byte for byte, the exit
// status and the console's text with what the console gives. Also: a run
// again, Ctrl-C, editing a line and recalling one, a pasted block of
// lines, the buttons that stand for Ctrl-D and Ctrl-C, text put in without
// keys; the page at a phone's width, held either way, and with its text
// zoomed; a program picked while the page or another program loads; the
// page served offline once opened, and updated to a new build; what the
// live regions say while a dialogue is typed, and the accessibility tree;
// no accessibility violation that axe-core finds, in each state; and that
// the page asks nothing of any address outside its own folder and logs no
// error. The same tests run in Chromium, Firefox and WebKit; a step that an
// engine cannot be made to take is skipped, with the reason.
//
//   node page.test.mjs --page DIR --node-modules DIR --browser chromium|firefox|webkit
//       --executable PATH --python PATH [--screenshots DIR] [--file dialogues.html]
//       [--only SUITE,...]
//
// With --file, the same tests open the page in one file from the disk
// (file://), but for those of a page that a server serves. --only runs
// the suites named (dialogues, bounds, keys, layout, accessibility,
// travel, view, tried, glance, lesson, course, embed, loading), and the checks of all that they made
// the page do.
import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";

import accessibility from "./page/accessibility.mjs";
import bounds from "./page/bounds.mjs";
import dialogues from "./page/dialogues.mjs";
import embed from "./page/embed.mjs";
import glance from "./page/glance.mjs";
import course from "./page/course.mjs";
import lesson from "./page/lesson.mjs";
import { base, cannot, options, page, provoked, server, setUp, tearDown } from "./page/driver.mjs";
import keys from "./page/keys.mjs";
import layout from "./page/layout.mjs";
import loading from "./page/loading.mjs";
import travel from "./page/travel.mjs";
import tried from "./page/tried.mjs";
import view from "./page/view.mjs";
import { FRAME } from "./serve.mjs";

before(setUp);
after(tearDown);

const SUITES = {
    dialogues,
    bounds,
    keys,
    layout,
    accessibility,
    travel,
    view,
    tried,
    glance,
    lesson,
    course,
    embed,
    loading,
};
const only = options.only?.split(",") ?? Object.keys(SUITES);
for (const name of only) assert.ok(Object.hasOwn(SUITES, name), `--only: no suite ${name}`);

describe(`the page in ${options.browser}`, () => {
    for (const [name, suite] of Object.entries(SUITES)) {
        if (!only.includes(name)) continue;
        if (name === "loading" && cannot.served)
            test("loading, offline and updated", { skip: cannot.served }, () => {});
        else suite();
    }

    // (Last: of all that the tests above made the page do.) A data: address
    // is no request: its bytes are in the address. The page in one file
    // asks for nothing but itself (and the tests' own page, which the
    // tests go to and from).
    test("nothing is asked of any address outside the page's folder", { skip: cannot.requests }, () => {
        const page_ = base.replace(/#.*/, "");
        const outside = page.requests.filter((url) =>
            options.file
                ? url.replace(/#.*/, "") !== page_ &&
                  !url.startsWith("data:") &&
                  url !== new URL(FRAME, server.base).href
                : !url.startsWith("http://127.0.0.1:") && !url.startsWith("data:"),
        );
        assert.deepEqual(outside, []);
    });

    test("no error in the browser's console", { skip: cannot.console }, () => {
        assert.deepEqual(
            page.errors.filter((error) => !provoked.some((test) => test(error))),
            [],
        );
    });
});
