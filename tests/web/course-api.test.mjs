// The page inside a course site: the SCORM runtime found up a chain of
// windows, and the result reported to it, read back from the runtime,
// with scorm-again's runtimes of SCORM 1.2 and 2004 (from the folder that
// DIALOGUES_NODE_MODULES names) as a course site's; and what a runtime
// that refuses a call, or throws, is said to have done.
import assert from "node:assert/strict";
import path from "node:path";
import { test } from "node:test";
import { pathToFileURL } from "node:url";

import { MOST_WINDOWS, findCourse } from "../../web/course-api.js";

const { Scorm12API, Scorm2004API } = await import(
    pathToFileURL(path.join(process.env.DIALOGUES_NODE_MODULES, "scorm-again", "dist", "esm", "scorm-again.js")).href
);
const QUIET = { logLevel: 5 }; // (scorm-again's LogLevelEnum.NONE)

// A chain of windows, `frames` deep under its top, the last of them first:
// each window an object with its parent (the top's its own), and those
// that `at` names (0, the innermost; frames, the top) with `offered`.
function windows(frames, at = {}) {
    const chain = [];
    let parent = null;
    for (let n = frames; n >= 0; n--) {
        const win = { ...at[n] };
        win.parent = parent ?? win;
        chain.unshift(win);
        parent = win;
    }
    return chain;
}

const RESULTS = [
    // version, the runtime, the result, what the runtime holds then
    [
        "1.2",
        () => new Scorm12API(QUIET),
        { raw: 3, min: 0, max: 4, passed: true },
        (api) => [api.cmi.core.score.raw, api.cmi.core.score.min, api.cmi.core.score.max, api.cmi.core.lesson_status],
        ["3", "0", "4", "passed"],
    ],
    [
        "1.2",
        () => new Scorm12API(QUIET),
        { raw: 1, min: 0, max: 4, passed: false },
        (api) => [api.cmi.core.score.raw, api.cmi.core.score.min, api.cmi.core.score.max, api.cmi.core.lesson_status],
        ["1", "0", "4", "failed"],
    ],
    [
        "2004",
        () => new Scorm2004API(QUIET),
        { raw: 3, min: 0, max: 7, passed: true },
        (api) => [
            api.cmi.score.raw,
            api.cmi.score.min,
            api.cmi.score.max,
            api.cmi.score.scaled,
            api.cmi.completion_status,
            api.cmi.success_status,
        ],
        ["3", "0", "7", "0.4285714", "completed", "passed"],
    ],
    [
        "2004",
        () => new Scorm2004API(QUIET),
        { raw: 0, min: 0, max: 0, passed: false },
        (api) => [
            api.cmi.score.raw,
            api.cmi.score.min,
            api.cmi.score.max,
            api.cmi.score.scaled,
            api.cmi.completion_status,
            api.cmi.success_status,
        ],
        ["0", "0", "0", "0", "completed", "failed"],
    ],
];
for (const [version, runtime, result, held, holds] of RESULTS) {
    test(`SCORM ${version}: ${result.passed ? "a pass" : "a fail"}, ${result.raw} of ${result.max}, reported`, () => {
        const api = runtime();
        const property = version === "1.2" ? "API" : "API_1484_11";
        const [frame] = windows(2, { 2: { [property]: api } });
        const course = findCourse(frame);
        assert.equal(course.version, version);
        assert.deepEqual(course.report(result), { ok: true });
        assert.deepEqual(held(api).map(String), holds);
        assert.ok(api.isTerminated());
    });
}

// A runtime that keeps its calls, answering each as `answers` says: an
// answer, a function that gives it, or an Error that it throws ("true"
// unless told otherwise).
function counted(version, answers = {}) {
    const names =
        version === "1.2"
            ? ["LMSInitialize", "LMSSetValue", "LMSCommit", "LMSFinish"]
            : ["Initialize", "SetValue", "Commit", "Terminate"];
    const api = { calls: [] };
    for (const name of names) {
        api[name] = (...args) => {
            api.calls.push([name, ...args]);
            const answer = answers[name] ?? "true";
            if (answer instanceof Error) throw answer;
            return typeof answer === "function" ? answer(...args) : answer;
        };
    }
    return api;
}

test("the runtime looked for up the parents, then the opener's, nearest first, and initialized once", () => {
    const near = counted("2004");
    const far = counted("1.2");
    const [frame] = windows(3, { 1: { API_1484_11: near }, 3: { API: far } });
    assert.equal(findCourse(frame).version, "2004");
    assert.deepEqual(near.calls, [["Initialize", ""]]);
    assert.deepEqual(far.calls, []);

    // Both on one window: SCORM 2004's.
    const [both] = windows(0, { 0: { API: counted("1.2"), API_1484_11: counted("2004") } });
    assert.equal(findCourse(both).version, "2004");

    // On the opener's parent, of a window that opened the page's top.
    const opened = counted("1.2");
    const chain = windows(2);
    chain.at(-1).opener = windows(1, { 1: { API: opened } })[0];
    assert.equal(findCourse(chain[0]).version, "1.2");
    assert.deepEqual(opened.calls, [["LMSInitialize", ""]]);

    // Past a window of another origin, whose properties but its parent
    // cannot be read.
    const [, top] = windows(1, { 1: { API: counted("1.2") } });
    const refused = () => {
        throw new DOMException("Blocked a frame from accessing a cross-origin frame", "SecurityError");
    };
    const elsewhere = Object.defineProperties(
        {},
        { parent: { value: top }, API: { get: refused }, API_1484_11: { get: refused } },
    );
    assert.equal(findCourse({ parent: elsewhere }).version, "1.2");

    // An object that is no runtime, and no runtime at all.
    assert.equal(findCourse(windows(2, { 1: { API: { LMSInitialize: "yes" } } })[0]), null);
    assert.equal(findCourse(windows(2)[0]), null);
});

test(`the runtime looked for up to ${MOST_WINDOWS} windows up a chain`, () => {
    const deepest = windows(MOST_WINDOWS - 1, { [MOST_WINDOWS - 1]: { API: counted("1.2") } });
    assert.equal(findCourse(deepest[0]).version, "1.2");
    const deeper = windows(MOST_WINDOWS, { [MOST_WINDOWS]: { API: counted("1.2") } });
    assert.equal(findCourse(deeper[0]), null);
});

// What report() says of a runtime that fails a call: the first that
// failed, its error code and text, every call tried even so.
const REFUSALS = [
    // name, the window's property, the runtime there (the page's own window), the result,
    // what report() gives, the calls that it made
    [
        "scorm-again's SCORM 1.2, given a score over the 100 that it takes",
        "API",
        () => new Scorm12API(QUIET),
        { raw: 150, min: 0, max: 200, passed: true },
        { ok: false, call: "LMSSetValue cmi.core.score.raw", code: "405", text: "Incorrect Data Type" },
    ],
    [
        "a refused Commit, with its error",
        "API_1484_11",
        () =>
            Object.assign(counted("2004", { Commit: "false" }), {
                GetLastError: () => "391",
                GetErrorString: (code) => (code === "391" ? "Commit Failed" : "?"),
            }),
        { raw: 1, min: 0, max: 2, passed: false },
        { ok: false, call: "Commit", code: "391", text: "Commit Failed" },
        [
            ["Initialize", ""],
            ["SetValue", "cmi.score.raw", "1"],
            ["SetValue", "cmi.score.min", "0"],
            ["SetValue", "cmi.score.max", "2"],
            ["SetValue", "cmi.score.scaled", "0.5"],
            ["SetValue", "cmi.completion_status", "completed"],
            ["SetValue", "cmi.success_status", "failed"],
            ["Commit", ""],
            ["Terminate", ""],
        ],
    ],
    [
        "a refused Initialize, with no GetLastError",
        "API",
        () => counted("1.2", { LMSInitialize: "false" }),
        { raw: 2, min: 0, max: 2, passed: true },
        { ok: false, call: "LMSInitialize", code: "", text: "" },
        [
            ["LMSInitialize", ""],
            ["LMSSetValue", "cmi.core.score.raw", "2"],
            ["LMSSetValue", "cmi.core.score.min", "0"],
            ["LMSSetValue", "cmi.core.score.max", "2"],
            ["LMSSetValue", "cmi.core.lesson_status", "passed"],
            ["LMSCommit", ""],
            ["LMSFinish", ""],
        ],
    ],
    [
        "answers that are booleans, not strings, one of them false",
        "API",
        () => counted("1.2", { LMSSetValue: (element) => element !== "cmi.core.lesson_status" }),
        { raw: 2, min: 0, max: 2, passed: true },
        { ok: false, call: "LMSSetValue cmi.core.lesson_status", code: "", text: "" },
    ],
    [
        "an answer neither true nor false",
        "API",
        () => counted("1.2", { LMSFinish: "" }),
        { raw: 2, min: 0, max: 2, passed: true },
        { ok: false, call: "LMSFinish", code: "", text: "" },
    ],
    [
        "a call that throws",
        "API_1484_11",
        () => counted("2004", { Terminate: new Error("the course site is gone") }),
        { raw: 2, min: 0, max: 2, passed: true },
        { ok: false, call: "Terminate", code: "", text: "the course site is gone" },
    ],
];
for (const [name, property, runtime, result, reported, calls] of REFUSALS) {
    test(`a failure reported: ${name}`, () => {
        const api = runtime();
        const course = findCourse(windows(0, { 0: { [property]: api } })[0]);
        assert.deepEqual(course.report(result), reported);
        if (calls) assert.deepEqual(api.calls, calls);
    });
}

test("a score not of numbers, or a second report, is refused, with no call", () => {
    const api = counted("2004");
    const course = findCourse(windows(0, { 0: { API_1484_11: api } })[0]);
    assert.throws(() => course.report({ raw: NaN, min: 0, max: 1, passed: false }), RangeError);
    assert.deepEqual(api.calls, [["Initialize", ""]]);
    assert.deepEqual(course.report({ raw: 1, min: 0, max: 1, passed: true }), { ok: true });
    const calls = api.calls.length;
    assert.throws(() => course.report({ raw: 1, min: 0, max: 1, passed: true }), /the result is reported/);
    assert.equal(api.calls.length, calls);
});
