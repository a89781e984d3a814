// An exercise, with no DOM: the question that a marked step asks, whether
// an answer is right, the score, and the summary that a learner copies.
// An exercise is what a teacher made in the page (its link's form is
// link.js's): a program, the dialogue's input, the steps at which the
// learner is asked, what is asked at each, a note for a step where the
// teacher wrote one, and the pass mark.
//
//   const question = questionOf(ask, before, next);   // at the step ask.step
//   const right = isRight(question, "3");
//   score(exercise, answers);    // { asked, right, of, done, passed }
//   summary(exercise, answers);  // the lines a learner copies and sends
//
// An ask is { step, what, note? }: `what` is "line" (the line that runs
// after the step), "output" (what the step writes), or { variable: NAME }
// (what NAME, a variable or an element such as a[1], holds after it).
// States are the tracer's (tracer.js): `before` at the step, `next` at the
// one after it. Answers are a Map of the step to { answer, right }: the
// first answer given to its question.
//
// Relies on: view-text.js, for values as the view writes them;
// view-questions.js, for whether a value's answer is right.
import { isRight as rightValue } from "./view-questions.js";
import { scalar } from "./view-text.js";

const decoder = new TextDecoder();

// The value of `name` (a variable, or an element: a[1]) in `state`, with
// its C type; undefined where `state` has no such variable or element.
function valueOf(state, name) {
    const [, base, index] = /^([A-Za-z_]\w*)(?:\[(\d+)\])?$/.exec(name) ?? [];
    const variable = state.variables.find((v) => v.name === base);
    if (variable === undefined) return undefined;
    const isArray = Array.isArray(variable.value);
    if (isArray !== (index !== undefined)) return undefined;
    if (!isArray) return { type: variable.type, value: variable.value };
    if (Number(index) >= variable.value.length) return undefined;
    return { type: variable.type.replace(/\[.*/, ""), value: variable.value[Number(index)] };
}

// The question that `ask` asks at the pause `before`, of the step to
// `next`: { words, right, type, told, note }, as view-questions.js's
// questions are (`type` "output" for what the step writes, its `right` the
// text); or an Error that says why the step cannot ask it.
export function questionOf(ask, before, next) {
    if (before.ended) return new Error(`the program has ended by step ${ask.step}`);
    const at = `step ${ask.step} (line ${before.line})`;
    const note = ask.note ?? null;
    if (ask.what === "line") {
        if (next.ended || next.line === null) return new Error(`no line runs after ${at}: the program ends there`);
        const words = `Which line runs after line ${before.line}?`;
        return { words, right: next.line, type: "line", told: `line ${next.line} runs next`, note };
    }
    if (ask.what === "output") {
        const written = decoder.decode(next.output.subarray(before.output.length));
        if (written === "") return new Error(`line ${before.line} writes nothing at ${at}`);
        const told = `line ${before.line} writes ${JSON.stringify(written)}`;
        return { words: `What will line ${before.line} write?`, right: written, type: "output", told, note };
    }
    const { variable } = ask.what;
    const held = valueOf(next, variable);
    if (held === undefined) return new Error(`the program has no ${variable} after ${at}`);
    if (held.value === null) return new Error(`${variable} holds no value yet after ${at}`);
    return {
        words: `What will ${variable} hold after line ${before.line}?`,
        right: held.value,
        type: held.type,
        told: `${variable} is ${scalar(held.type, held.value)}`,
        note,
    };
}

// Whether `answer` is right: a value as Ask me first takes it (a char as
// 'a', a or 97); what a line writes as its text, with \n for a newline (or
// with its last newline left off).
export function isRight(question, answer) {
    if (question.type !== "output") return rightValue(question, answer);
    const given = answer.replace(/\\n/g, "\n").replace(/\\t/g, "\t");
    return given === question.right || `${given}\n` === question.right;
}

// The score of `answers` to the exercise's questions: how many were
// asked, how many were right the first time, out of how many, whether
// all were asked, and whether the right ones reach the pass mark.
export function score(exercise, answers) {
    const of = exercise.ask.length;
    const asked = exercise.ask.filter(({ step }) => answers.has(step)).length;
    const right = exercise.ask.filter(({ step }) => answers.get(step)?.right).length;
    return { asked, right, of, done: asked === of, passed: right >= exercise.pass };
}

// The score in words, as the page says it once all are asked.
export function scoreWords(exercise, answers) {
    const { right, of, passed } = score(exercise, answers);
    return `${right} of ${of} right the first time; the pass mark is ${exercise.pass}: ${passed ? "passed" : "not passed"}.`;
}

// What a learner copies and sends: the program and its input, each
// question with the answer given and what is so, and the score.
export function summary(program, input, exercise, answers, questions) {
    const lines = [`An exercise on ${program}, with the input ${input === "" ? "(none)" : input}.`];
    exercise.ask.forEach(({ step }, i) => {
        const given = answers.get(step);
        const question = questions.get(step);
        if (given === undefined || question === undefined) {
            lines.push(`${i + 1}. Step ${step}: not asked yet.`);
            return;
        }
        if (question.told === "") {
            lines.push(`${i + 1}. ${question.words}`);
            return;
        }
        const verdict = given.right ? "right" : `not right: ${question.told}`;
        lines.push(`${i + 1}. Step ${step}: ${question.words} Answered ${JSON.stringify(given.answer)}, ${verdict}.`);
    });
    lines.push(`Score: ${scoreWords(exercise, answers)}`);
    return `${lines.join("\n")}\n`;
}
