// The page inside a course site, as a SCORM package's SCO (scorm.js): the
// course site's SCORM runtime, which it offers as a window's API_1484_11
// (SCORM 2004) or API (SCORM 1.2), found from the page's window, and the
// exercise's result reported to it: the score, and passed or failed.
//
//   const course = findCourse();           // null outside a course site
//   const { ok, call, code, text } = course.report({ raw: 3, min: 0, max: 4, passed: true });
//   if (!ok) ...                           // e.g. call "Commit", code "391", text "Commit Failed"
//
// A runtime's calls answer "true" or "false" (strings); one that answers
// anything else, or throws, has failed. A result is reported once: it
// ends the course site's session.
//
// Relies on: the window objects alone (no document): their parent and
// opener, and the runtime's functions on the window that offers it.

// The most windows looked at up a chain of parents: course sites put the
// SCO a few frames under the window of the runtime.
export const MOST_WINDOWS = 10;

/**
 * What report() gives: ok when every call to the runtime succeeded;
 * otherwise the first call that failed (its function, and for a value
 * set, the element: "SetValue cmi.score.raw", "LMSCommit"), with the
 * error code that the runtime then gave (GetLastError, LMSGetLastError)
 * and its text (GetErrorString, LMSGetErrorString), or with the
 * exception's message where the call threw; code and text are "" where
 * the runtime offers no such function.
 * @typedef {{ ok: true } | { ok: false, call: string, code: string, text: string }} Reported
 */
/**
 * A score and its result.
 * @typedef {{ raw: number, min: number, max: number, passed: boolean }} Result
 */
/**
 * A course site's runtime, once initialized: the SCORM version that it
 * speaks, "1.2" or "2004", and the report of the result.
 * @typedef {{ version: "1.2" | "2004", report: (result: Result) => Reported }} Course
 */

// Each version's window property and functions.
const RUNTIMES = [
    {
        version: "2004",
        property: "API_1484_11",
        calls: { start: "Initialize", set: "SetValue", commit: "Commit", finish: "Terminate" },
        errors: { last: "GetLastError", text: "GetErrorString" },
    },
    {
        version: "1.2",
        property: "API",
        calls: { start: "LMSInitialize", set: "LMSSetValue", commit: "LMSCommit", finish: "LMSFinish" },
        errors: { last: "LMSGetLastError", text: "LMSGetErrorString" },
    },
];

// `read()`, or undefined where it throws (as reading another origin's
// window does).
const safely = (read) => {
    try {
        return read();
    } catch {
        return undefined;
    }
};

// `from` and its parents, up to the top or MOST_WINDOWS of them.
function* chain(from) {
    let at = from;
    for (let n = 0; at && n < MOST_WINDOWS; n++) {
        yield at;
        const parent = safely(() => at.parent);
        if (parent === at) return;
        at = parent;
    }
}

// The runtime offered by `win`, if any, and its version: SCORM 2004's
// first, where a window offers both.
function offered(win) {
    for (const runtime of RUNTIMES) {
        const api = safely(() => win[runtime.property]);
        if (api && typeof api[runtime.calls.start] === "function") return { runtime, api };
    }
    return null;
}

// A number as SCORM's decimals are written: no exponent, no more than 7
// decimal places.
const decimal = (n) => (Number.isInteger(n) ? String(n) : n.toFixed(7).replace(/\.?0+$/, ""));

/**
 * The course site's runtime, looked for as SCORM's runtimes are: on `win`,
 * then up its parents, then on the opener of the topmost of them and up
 * its parents (each chain up to MOST_WINDOWS windows; a window of another
 * origin is passed over), the nearest window first, and there SCORM 2004's
 * before SCORM 1.2's. Null when there is none. Finding it initializes it
 * (Initialize, LMSInitialize), as each call of findCourse does: call it
 * once a page. Its report() sets the score and the result (its numbers
 * written as SCORM's decimals are: no exponent, no more than 7 decimal
 * places; SCORM 1.2's runtimes may take no score outside 0 to 100, and
 * refuse it), then commits and terminates, every call tried even after one
 * has failed (so that the course site keeps what it took, and the session
 * ends); the session is then over, and a second report throws an Error,
 * calling nothing (SCORM allows no call after the end). For SCORM 1.2 it
 * sets cmi.core.score.raw, .min and .max, and cmi.core.lesson_status
 * "passed" or "failed"; for 2004, cmi.score.raw, .min and .max,
 * cmi.score.scaled (raw / max, 0 where max is 0), cmi.completion_status
 * "completed" and cmi.success_status "passed" or "failed". A failed
 * Initialize is reported by report(), as its first failure. Throws a
 * RangeError, calling nothing, where the score's numbers are not finite.
 * @param {Window} [win]
 * @returns {Course | null}
 */
export function findCourse(win = window) {
    let found = null;
    const windows = [...chain(win)];
    const opener = safely(() => windows.at(-1).opener);
    for (const at of [...windows, ...(opener ? chain(opener) : [])]) if ((found = offered(at))) break;
    if (!found) return null;
    const { runtime, api } = found;
    const { calls, errors } = runtime;

    // Calls `name` with `args`, and gives its failure, or null.
    const call = (name, args, what = name) => {
        let answer;
        try {
            answer = api[name](...args);
        } catch (error) {
            return { ok: /** @type {const} */ (false), call: what, code: "", text: String(error?.message ?? error) };
        }
        if (String(answer) === "true") return null;
        const code = typeof api[errors.last] === "function" ? String(safely(() => api[errors.last]()) ?? "") : "";
        const text = typeof api[errors.text] === "function" ? String(safely(() => api[errors.text](code)) ?? "") : "";
        return { ok: /** @type {const} */ (false), call: what, code, text };
    };
    const started = call(calls.start, [""]);
    let reported = false;
    return {
        version: /** @type {"1.2" | "2004"} */ (runtime.version),
        report({ raw, min, max, passed }) {
            if (![raw, min, max].every(Number.isFinite))
                throw new RangeError(`course: the score ${raw} of ${min} to ${max} is not of numbers`);
            if (reported) throw new Error("course: the result is reported, and the course site's session is over");
            reported = true;
            const result = passed ? "passed" : "failed";
            const values =
                runtime.version === "1.2"
                    ? [
                          ["cmi.core.score.raw", decimal(raw)],
                          ["cmi.core.score.min", decimal(min)],
                          ["cmi.core.score.max", decimal(max)],
                          ["cmi.core.lesson_status", result],
                      ]
                    : [
                          ["cmi.score.raw", decimal(raw)],
                          ["cmi.score.min", decimal(min)],
                          ["cmi.score.max", decimal(max)],
                          ["cmi.score.scaled", decimal(max === 0 ? 0 : raw / max)],
                          ["cmi.completion_status", "completed"],
                          ["cmi.success_status", result],
                      ];
            const failures = [
                started,
                ...values.map(([element, value]) => call(calls.set, [element, value], `${calls.set} ${element}`)),
                call(calls.commit, [""]),
                call(calls.finish, [""]),
            ];
            return failures.find((failure) => failure !== null) ?? { ok: true };
        },
    };
}
