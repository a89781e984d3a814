// The questions of Ask me first, with no DOM: which one a step asks
// before it is shown, and whether an answer to it is right.
//
//   const question = questionFor(before, next);  // null: the step asks nothing
//   verdict(question, "5");  // "Right: count is 5."
//
// States are the tracer's (tracer.js), as view-text.js takes them.
//
// Relies on: view-text.js, for the values as the view writes them.
import { character, scalar, slotText } from "./view-text.js";

// The question of what the step from `before` to `next` does: what the
// first value that it changes will hold (a scalar, or an array's slot),
// or else, where it goes on at another line than the next, which line
// that is; null where it does neither, or waits, or ends. A question is
// { words, right, type, told }: `right` the answer, of `type` (a C type,
// or "line"), and `told` what is so, in words.
export function questionFor(before, next) {
    if (before.waiting || before.ended || next.waiting || next.step === before.step) return null;
    const last = new Map(before.variables.map((v) => [v.name, v]));
    for (const { name, type, value } of next.variables) {
        const was = last.get(name)?.value;
        if (!Array.isArray(value)) {
            if (value !== null && was !== value) {
                return {
                    words: `What will ${name} hold after line ${before.line}?`,
                    right: value,
                    type,
                    told: `${name} is ${scalar(type, value)}`,
                };
            }
        } else {
            const at = value.findIndex((v, i) => !Array.isArray(was) || was[i] !== v);
            if (at !== -1 && value[at] !== null) {
                return {
                    words: `What will ${name}[${at}] hold after line ${before.line}?`,
                    right: value[at],
                    type: type.replace(/\[.*/, ""),
                    told: `${name}[${at}] is ${slotText(type, value[at])}`,
                };
            }
        }
    }
    if (next.line !== null && next.line !== before.line + 1) {
        return {
            words: `Which line runs after line ${before.line}?`,
            right: next.line,
            type: "line",
            told: `line ${next.line} runs next`,
        };
    }
    return null;
}

// Whether `answer` is the right one: the number, or, for a char, its
// character too, with or without its quotes ('a' or a, or 97).
export function isRight(question, answer) {
    const given = answer.trim();
    return (
        given === String(question.right) ||
        (question.type === "char" && given.replace(/^'(.*)'$/s, "$1") === character(question.right & 0xff))
    );
}

// The verdict on `answer` (null: the step was taken unanswered), in words,
// `right` saying whether an answer is right (isRight, unless told).
export function verdict(question, answer, right = isRight) {
    if (answer === null) return `Not answered: ${question.told}.`;
    return right(question, answer) ? `Right: ${question.told}.` : `Not quite: ${question.told}.`;
}
