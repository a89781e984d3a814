// The view of the program beside its dialogue: the textbook program of the
// program picked (programs/textbook/NAME.c) as an ordered list of its
// lines, the line about to run marked; what its variables hold, with what
// the last step changed marked, and what its last test gave; the buttons
// and keys that step through it; a status that says where it is; and a
// polite live region of its own that says, once a step, the line and
// what changed. While the view is open the console is the textbook
// program's: when it waits, what is typed is given to it, and the
// transcript shows the dialogue as it stood at the step shown (Back
// across a read shows it as it was, and asks for nothing again). Closed,
// the page runs the console program again, with the lines typed so far
// given again as a link's entries are. Where the input needs more room than
// the textbook program has, the view stops following, and hands the lines
// typed to the console program at once, which goes on as it would have;
// Back or Restart then take the console back.
//
// It moves to any step reached so far (the line of steps, a piece of the
// dialogue, a variable's change), says each step in words, and follows
// an exercise: asks at its steps, goes past none unanswered, scores the
// answers and tells a course site the score.
//
// This module steps, replays and lends: what a state shows in words
// (view-text.js), the questions of Ask me first (view-questions.js), an
// exercise's questions and score (exercise.js), the making of one
// (exercise-maker.js) and its sharing (exercise-sharing.js), the course
// site's runtime (course-api.js) and the drawing of the view's elements
// (view-elements.js) are modules of their own; the maker, with the
// sharing, and the course site's runtime are scripts of their own too,
// loaded only when a teacher opens the maker, or an exercise opens. The view knows nothing of what a program does: the lines,
// the values and the input come from the program as the tracer follows
// it.
//
// Relies on: tracer.js to follow the program; view-text.js,
// view-questions.js, exercise.js, exercise-maker.js, exercise-sharing.js,
// course-api.js and view-elements.js; link.js for Copy link; a
// console (console.js), whose keys the view takes (as a Keys owner), and
// a session (session.js) to lend the console to the view and take it
// back; entries.js for the keys of the lines typed; files.js for the
// textbook program, its source and view.css, its style.
import { END, ENTER, INTERRUPT, MOST, bytesOf, entry, keyOf, textOf } from "./entries.js";
import { isRight, questionOf, score, scoreWords, summary } from "./exercise.js";
import { file, styleSheet } from "./files.js";
import { LineDiscipline, NOTHING } from "./line-discipline.js";
import { link } from "./link.js";
import { Tracer } from "./tracer.js";
import { questionFor, verdict } from "./view-questions.js";
import { ViewElements } from "./view-elements.js";
import { changesOf, lastChanges, listed, scalar, shown, status, stepWords, tested } from "./view-text.js";

const decoder = new TextDecoder();

// The page is given back, for what waits to be drawn or typed: a long
// replay makes no long task.
const yieldToPage = () => new Promise((resume) => setTimeout(resume));

const compiled = {};
const sources = {};
const fetched = (name, as) =>
    file(`programs/textbook/${name}`).then((response) => {
        if (!response.ok) throw new Error(`${name} could not be loaded (${response.status})`);
        return as(response);
    });
const moduleOf = (name) => (compiled[name] ??= fetched(`${name}.wasm`, (r) => WebAssembly.compileStreaming(r)));
const sourceOf = (name) => (sources[name] ??= fetched(`${name}.c`, (r) => r.text()));

export class View {
    #terminal;
    #session;
    #drawn; // the view's elements (view-elements.js)
    #name = null;
    #lines = []; // the source's lines
    #tracer = null;
    #wanted = null; // the step last asked for by the line of steps, while it is on its way
    #given = []; // the lines typed: { step, at, text, key } (at: output bytes before it)
    #typing = ""; // the field's text as the view took it
    #shown = null; // the state shown
    #opening = 0;
    #busy = 0; // lines given whose state is not yet shown
    #queued = []; // the entries still to be typed as the program waits: a link's, then those typed ahead
    #ahead = 0; // how many of them, at their end, were typed ahead (their bytes held by #discipline)
    #discipline = new LineDiscipline(); // the bound of what is typed and not yet read, as the console's
    #stopped = false; // stopped by Ctrl-C (or Stop)
    #telling = false; // what is typed ahead is to be said
    #pending = null; // the question asked: { state, right, told } (the step it is before, not yet shown)
    #handed = false; // the console has gone to the console program, the view having stopped following
    #exercise = null; // the exercise followed: { ask, pass } (exercise.js), or null
    #answers = new Map(); // the step to the first answer to its question: { answer, right }
    #questions = new Map(); // the step to the question that it asked
    #course = null; // the course site's runtime that the score goes to (course-api.js), if the page has one
    #askingMarked = false; // a marked step's question is on its way
    #reported = false; // the exercise's score has gone to the course site (once: that ends its session)
    #maker = null; // where a teacher makes an exercise of the dialogue (exercise-maker.js), once opened
    #makerAt = null; // what the maker is told of the step shown
    /** @type {import("./console.js").Keys} */
    #keys; // what the console's keys act on while the view is open
    #opened; // told whether the view shows
    #say; // says how an exercise made was shared
    #over; // told whether the program that the view follows has ended (or was stopped)

    /**
     * @param {import("./console.js").Console} terminal
     * @param {import("./session.js").Session} session
     * @param {{ after: Element, console: HTMLElement, opened: (open: boolean) => void,
     *     over: (over: boolean) => void,
     *     say: (words: string) => void, served: boolean }} where
     *     `after`, the element that the view's elements go after; `console`, the console's element,
     *     kept in view; `opened`, told as the view shows and as it closes; `over`, told whether the
     *     program that it follows has ended, or was stopped; `say`, what says how an exercise made was
     *     shared (exercise-sharing.js); `served`, whether the page is served with its files
     *     (an exercise's embed code and package are made only then)
     */
    constructor(terminal, session, { after, console, opened, over, say, served }) {
        this.#terminal = terminal;
        this.#session = session;
        this.#opened = opened;
        this.#over = over;
        this.#drawn = new ViewElements(after, console, {
            act: (act) => this.act(act),
            answer: (text) => this.#answered(text),
            to: (step) => this.to(step),
        });
        terminal.listen((event) => this.#drawn.key(event));
        // (Its code is loaded as a teacher first opens it.)
        this.#drawn.making(async (into) => {
            try {
                const { ExerciseMaker } = await import("./exercise-maker.js");
                this.#maker ??= new ExerciseMaker(into, {
                    share: (how, exercise) => this.#share(how, exercise),
                    served,
                });
                if (this.#makerAt !== null) this.#maker.at(this.#makerAt);
            } catch (error) {
                say(`Making an exercise could not be opened: ${error.message}.`);
            }
        });
        this.#say = say;
        // A line of the dialogue in the console goes to the step that wrote
        // it or read it: by a click or a tap, or by Enter or Space where
        // the keyboard has it (the arrows move among them).
        console.addEventListener("click", (event) => this.#toLine(event.target));
        console.addEventListener("keydown", (event) => {
            const line = event.target instanceof HTMLElement && event.target.closest("[data-step]");
            if (!(line instanceof HTMLElement) || event.altKey || event.ctrlKey || event.metaKey) return;
            if (event.key === "Enter" || event.key === " ") {
                event.preventDefault();
                this.#toLine(line);
                return;
            }
            const lines = /** @type {HTMLElement[]} */ ([...console.querySelectorAll("[data-step]")]);
            const at = lines.indexOf(line);
            const next = { ArrowUp: at - 1, ArrowDown: at + 1, Home: 0, End: lines.length - 1 }[event.key];
            if (next === undefined || lines[next] === undefined) return;
            event.preventDefault();
            for (const other of lines) other.tabIndex = -1;
            const to = lines[next];
            to.tabIndex = 0;
            to.focus();
        });
        const view = this;
        this.#keys = {
            get name() {
                return view.#name;
            },
            get ended() {
                return view.#tracer?.state.ended ?? true;
            },
            // (What is typed while the program runs toward a read is kept
            // for it, as a console keeps what is typed ahead.)
            get typing() {
                const state = view.#tracer?.state;
                // (An exercise's dialogue is the teacher's: the learner types answers, not input.)
                return Boolean(state) && !state.ended && !view.#handed && !view.#stopped && !view.#exercise;
            },
            edit(value) {
                if (!this.typing) return NOTHING;
                const edit = view.#discipline.edit(value);
                view.#typing = edit.value;
                return edit;
            },
            enter: () => this.#typed(ENTER),
            end: () => this.#typed(END),
            interrupt: () => this.#stop(),
        };
    }

    get open() {
        return this.#name !== null;
    }

    // The lines typed so far, as a link's entries.
    get entries() {
        return [...this.#given.map(({ text, key }) => entry(text, key)), ...this.#queued];
    }

    // The fragment that Copy link copies: the program, the lines typed in
    // the view and the step shown, as link.js writes them; null where the
    // lines give more than a link can (`why` says so).
    /** @param {(words: string) => void} why */
    async link(why = () => {}) {
        const entries = this.entries;
        if (entries.reduce((sum, given) => sum + bytesOf(given), 0) > MOST) {
            why("This dialogue's input is too long to share as a link.");
            return null;
        }
        return link(this.#name, entries, this.#shown.step);
    }

    // Whether the console program has the console, the view having
    // stopped following.
    get handed() {
        return this.#handed;
    }

    // Opens the view on `name`, from its first statement, or at the step
    // `at`, with the `entries` of a link typed at its reads as they wait
    // (on the way there, and after, as it is stepped on); gives the
    // state, or null when another show overtook this one, or when it is
    // no longer `wanted` once its files have come. With an `exercise`
    // (exercise.js), the learner is asked at its steps, and the view goes
    // past none of them unanswered.
    async show(name, { entries = [], at = null, wanted = () => true, exercise = null } = {}) {
        const mine = ++this.#opening;
        const [module, source, , course] = await Promise.all([
            moduleOf(name),
            sourceOf(name),
            styleSheet("view.css"),
            exercise === null ? null : import("./course-api.js"), // (the course site's, where there is one)
        ]);
        const tracer = await Tracer.start(module, "");
        if (mine !== this.#opening || !wanted()) return null;
        const lent = this.#session.lend();
        this.#name = name;
        this.#exercise = exercise;
        this.#answers = new Map();
        this.#questions = new Map();
        this.#reported = false;
        this.#drawn.makingShown = exercise === null;
        this.#maker?.clear();
        if (course !== null) this.#course ??= course.findCourse(window); // (once a page: it begins a session)
        this.#lines = source.replace(/\n$/, "").split("\n");
        this.#drawn.open(this.#lines);
        this.#opened(true);
        this.#terminal.attach(this.#keys, {
            after: lent ? `${lent.summary}; the view follows ${name}'s textbook program from its start` : null,
        });
        return this.#begin(tracer, entries, at);
    }

    // Follows the program from its start with `tracer`, the `entries` of a
    // dialogue typed at its reads as they wait, to the step `at` (null:
    // its first); gives the state, or null when overtaken.
    async #begin(tracer, entries, at) {
        this.#tracer = tracer;
        this.#given = [];
        this.#typing = "";
        this.#shown = this.#pending = null;
        this.#handed = this.#stopped = false;
        this.#discipline = new LineDiscipline();
        this.#ahead = 0;
        this.#queued = entries.filter((given) => keyOf(given) !== INTERRUPT); // (the view stops nothing)
        this.#drawn.exercise(this.#exercise && this.#exerciseShown());
        this.#render(tracer.state);
        if (at !== null) await this.#replay(tracer, at);
        return this.#tracer === tracer ? this.state() : null;
    }

    // The program followed again from its start, with `entries` (the
    // lines typed so far, or none: new input), to the step `at`; the
    // console's text is the new dialogue's.
    async #again(entries, at = null) {
        const name = this.#name;
        const tracer = await Tracer.start(moduleOf(name), "");
        if (name !== this.#name) return null;
        if (this.#handed) {
            // (The console program's run goes, with its text: the console
            // shows the view's dialogue again, however often it is handed
            // over and taken back.)
            this.#session.lend();
            this.#terminal.retract(this.#keys);
        }
        return this.#begin(tracer, entries, at);
    }

    // Run again, with the view open: the program from its start, with new
    // input.
    again() {
        this.#maker?.clear();
        return this.#again([]);
    }

    // A line typed (with `key`): given to the read that waits, or to the
    // read gone back to, where the dialogue then goes on from there with
    // it, the lines after it dropped; or, while the program runs toward a
    // read, kept for it. Gives the line, or null when the input is full.
    #typed(key) {
        if (!this.#keys.typing) return null;
        const line = key === ENTER ? this.#discipline.enter() : this.#discipline.end();
        if (line === null) return null;
        this.#terminal.took(line, key);
        const state = this.#tracer.state;
        const back = state.waiting ? -1 : this.#given.findIndex(({ step }) => step >= state.step);
        if (back !== -1) {
            this.#discipline.read(Infinity);
            const kept = this.#given.slice(0, back).map(({ text, key: was }) => entry(text, was));
            this.#maker?.clear(); // (the dialogue's steps are another's now)
            void this.#again([...kept, entry(line, key)], this.#given[back].step + 1);
            return line;
        }
        this.#queued.push(entry(line, key));
        this.#ahead++;
        if (state.waiting && this.#busy === 0) void this.#typeQueued();
        else this.#kept();
        return line;
    }

    // Says that what was typed ahead is kept: once, however many lines a
    // paste put in at once.
    #kept() {
        if (this.#telling) return;
        this.#telling = true;
        queueMicrotask(() => {
            this.#telling = false;
            const ahead = this.#ahead;
            if (ahead === 0) return;
            const last = textOf(this.#queued.at(-1));
            const what = ahead === 1 ? (last === "" ? "The end of input" : `"${last}"`) : `${ahead} lines typed`;
            this.#drawn.say(
                `${what} ${ahead === 1 ? "is" : "are"} kept until the program reads ${ahead === 1 ? "it" : "them"}.`,
            );
        });
    }

    // Ctrl-C, or Stop: the program that the view follows stops where it
    // is, as the console program would; Back, Restart and Run again follow
    // it again.
    #stop() {
        if (!this.#keys.typing) return;
        const line = this.#discipline.typed;
        this.#stopped = true;
        this.#queued = [];
        this.#ahead = 0;
        this.#discipline = new LineDiscipline();
        this.#terminal.took(line, INTERRUPT);
        this.#render(this.#tracer.state);
        this.#drawn.say(`${this.#name}'s textbook program was stopped by Ctrl-C.`);
    }

    // Steps on to the step `at`, typing the link's entries at the reads
    // that wait, the page given back now and then.
    async #replay(tracer, at) {
        for (let state = tracer.state, n = 1; tracer === this.#tracer && state.step < at && !state.ended; n++) {
            if (state.waiting && this.#queued.length === 0) break;
            if (n % 256 === 0) await yieldToPage();
            state = await (state.waiting ? this.#typeQueued(false) : tracer.step());
        }
        if (tracer === this.#tracer) this.#render(tracer.state);
    }

    // The next step of a link, or of a line typed ahead, typed at the read
    // that waits.
    #typeQueued(draw = true) {
        const next = this.#queued.shift();
        if (this.#queued.length < this.#ahead) {
            this.#ahead--;
            this.#discipline.read(Infinity); // (its bytes are read)
        } else {
            this.#terminal.took(textOf(next), keyOf(next)); // (a link's: kept for Up and Down, as typed)
        }
        this.#typing = textOf(next);
        return this.#give(keyOf(next), draw);
    }

    // Closes the view; unless `quietly`, the console runs the program again,
    // the lines typed in the view given again.
    close(quietly = false) {
        if (this.#name === null) return;
        const [name, entries, handed] = [this.#name, this.entries, this.#handed];
        this.#opening++;
        this.#name = this.#tracer = this.#shown = this.#pending = null;
        this.#drawn.close();
        this.#opened(false);
        if (!quietly && !handed)
            this.#session.start(name, { entries, after: `${name}'s textbook program was followed in the view` });
    }

    // Step, Back, Continue or Restart, from a button or a key.
    async act(act) {
        const tracer = this.#tracer;
        if (tracer === null) return null;
        if (this.#pending?.ask !== undefined) {
            // An exercise's question waits for its answer: Step and Continue
            // ask it again; Back and Restart leave it, to be asked again.
            if (act === "step" || act === "continue") {
                this.#drawn.ask(this.#pending.words, this.#pending.note);
                this.#drawn.say(this.#pending.words);
                return this.state();
            }
            const shown = this.#shown;
            this.#pending = null;
            this.#drawn.ask(null);
            if (act === "back") {
                this.#render(await tracer.to(shown.step - 1));
                return this.state();
            }
        }
        if (this.#pending !== null) {
            // Asked, and not answered: the step is shown, and is the one stepped.
            this.#answered(null);
            if (act === "step") return this.state();
        }
        if (act === "restart-new" && this.#exercise !== null) act = "restart"; // (its input is the exercise's)
        if (act === "restart-new") return this.again();
        if (this.#exercise !== null && (act === "step" || act === "continue")) {
            const state = await this.#forward(tracer, act === "step" ? tracer.state.step + 1 : Infinity);
            if (tracer === this.#tracer) this.#render(state);
            return this.state();
        }
        if (this.#handed || this.#stopped) {
            if (act !== "back" && act !== "restart") return this.state();
            return this.#takeBack(act === "back" ? tracer.state.step - 1 : 1);
        }
        const before = tracer.state;
        let state = await tracer[act]();
        if (act === "step" && this.#drawn.asking && tracer === this.#tracer && this.#ask(before, state)) {
            return this.state();
        }
        if (tracer === this.#tracer && state.waiting && this.#queued.length !== 0) {
            state = await (act === "continue" ? this.#continue(tracer) : this.#typeQueued());
        }
        if (tracer === this.#tracer) this.#render(state);
        return this.state();
    }

    // Continue, with lines still to be typed: each is read as the program
    // waits for it, and the view shows where the program then waits, or
    // ended, once. (The page is given back now and then: a paste of many
    // lines makes no long task.)
    async #continue(tracer) {
        let state = tracer.state;
        for (let lines = 0; tracer === this.#tracer && state.waiting && this.#queued.length !== 0; lines++) {
            if (lines % 256 === 255) await yieldToPage();
            if (tracer !== this.#tracer) break;
            await this.#typeQueued(false);
            state = await tracer.continue();
        }
        return state;
    }

    // Before `next` is shown, the question of what the step from `before`
    // does (view-questions.js); gives whether it asked.
    #ask(before, next) {
        const question = questionFor(before, next);
        if (question === null) return false;
        this.#pending = { state: next, ...question };
        this.#drawn.ask(question.words);
        this.#drawn.say(question.words);
        return true;
    }

    // The answer to the question asked (null: none), said right or not;
    // then the step is shown, with the verdict beside it until the next
    // step. An empty answer is none: the question is asked again.
    #answered(answer) {
        const pending = this.#pending;
        if (pending === null) return;
        if (answer !== null && answer.trim() === "") {
            this.#drawn.ask(pending.words);
            this.#drawn.say(`No answer yet. ${pending.words}`);
            return;
        }
        this.#pending = null;
        this.#drawn.ask(null);
        // (An exercise's question is answered once, and its own isRight
        // takes what a line writes too.)
        const exercised = pending.ask !== undefined;
        const words = verdict(pending, answer, exercised ? isRight : undefined);
        if (exercised) {
            this.#answers.set(pending.ask.step, { answer, right: isRight(pending, answer) });
            this.#questions.set(pending.ask.step, pending);
        }
        this.#render(pending.state);
        this.#drawn.verdict = words;
        this.#drawn.say(`${words} ${this.#drawn.said}`);
        if (pending.ask !== undefined) this.#exercised();
        if (answer !== null) this.#terminal.focus();
    }

    // An exercise's question answered: its part of the view says how far
    // the learner is; once all are, the score, which is said, and told to
    // the course site where the page is in one.
    #exercised() {
        const shown = this.#exerciseShown();
        this.#drawn.exercise(shown);
        const now = score(this.#exercise, this.#answers);
        if (!now.done || this.#reported) return;
        this.#reported = true;
        this.#drawn.say(`${this.#drawn.said} The exercise is done: ${shown.score}`);
        const reported = this.#course?.report({ raw: now.right, min: 0, max: now.of, passed: now.passed });
        if (reported === undefined) return;
        this.#drawn.courseTold(
            reported.ok
                ? "The score was sent to the course."
                : `The course site did not take the score (${reported.call}: ${reported.code} ${reported.text}).`,
        );
    }

    // `count` steps on (back where it is negative), stopping early where
    // the program waits for input (unless a link's step is still to be
    // typed: it is typed there) or has ended; gives the state.
    async step(count) {
        const tracer = this.#tracer;
        if (tracer === null) return null;
        if (this.#handed && count < 0) return this.#takeBack(tracer.state.step + count);
        if (this.#exercise !== null) {
            if (count > 0 && this.#pending !== null) return this.state();
            return count > 0
                ? this.act("step").then(() => (count > 1 ? this.step(count - 1) : this.state()))
                : this.to(this.#shown.step + count);
        }
        for (let n = 0; n < Math.abs(count); n++) {
            const { waiting, ended, step } = tracer.state;
            if (count > 0 && waiting && this.#queued.length !== 0 && tracer === this.#tracer) {
                await this.#typeQueued();
                continue;
            }
            if (count > 0 ? waiting || ended : step <= 1) break;
            await (count > 0 ? tracer.step() : tracer.back());
        }
        if (tracer === this.#tracer) this.#render(tracer.state);
        return this.state();
    }

    // The step `at` of those reached so far, back or on, as the line of
    // steps asks: while one is on its way, the last asked for is the
    // next (a drag asks for many). Gives the state.
    async to(at) {
        const tracer = this.#tracer;
        if (tracer === null) return null;
        if (this.#wanted !== null) {
            this.#wanted = at;
            return this.state();
        }
        if (this.#pending?.ask !== undefined) {
            if (at >= this.#shown.step) return this.state(); // (its answer first)
            this.#pending = null;
            this.#drawn.ask(null);
        }
        if (this.#pending !== null) this.#answered(null);
        if (this.#handed || this.#stopped) return this.#takeBack(at);
        this.#wanted = at;
        while (this.#wanted !== null && tracer === this.#tracer) {
            const wanted = Math.max(1, Math.min(this.#wanted, tracer.steps.length, this.#bound));
            this.#wanted = null;
            if (wanted !== tracer.state.step) await tracer.to(wanted);
        }
        this.#wanted = null;
        if (tracer === this.#tracer) this.#render(tracer.state);
        return this.state();
    }

    // An exercise made, shared as the maker asks (exercise-sharing.js, in
    // the maker's script).
    async #share(how, exercise) {
        const { shareExercise } = await import("./exercise-maker.js");
        return shareExercise(how, this.#name, this.entries, exercise, this.#say);
    }

    // The first step of the exercise whose question is not answered yet
    // (Infinity where there is none): the view goes no further.
    get #bound() {
        const ask = this.#exercise?.ask.find(({ step }) => !this.#answers.has(step));
        return ask?.step ?? Infinity;
    }

    // On toward the pause `target` in an exercise, its input typed at the
    // reads as they wait, stopping at the first unanswered question.
    async #forward(tracer, target) {
        const stop = Math.min(target, this.#bound);
        let state = tracer.state;
        while (tracer === this.#tracer && state.step < stop && !state.ended) {
            if (state.waiting) {
                if (this.#queued.length === 0) break;
                state = await this.#typeQueued(false);
            } else state = await tracer.to(stop);
        }
        return state;
    }

    // At a step that the exercise marks, not yet answered: the step is
    // taken (the state after it is the answer's), and its question asked.
    async #askMarked(state) {
        const tracer = this.#tracer;
        const ask = this.#exercise.ask.find(({ step }) => step === state.step);
        this.#askingMarked = true;
        const next = await (state.waiting ? this.#typeQueued(false) : tracer.step());
        this.#askingMarked = false;
        if (tracer !== this.#tracer || this.#shown !== state || this.#pending !== null) return;
        const question = questionOf(ask, state, next);
        if (question instanceof Error) {
            // (A link made by hand may ask what the step cannot tell.)
            this.#render(next);
            this.#cannotAsk([ask], question.message);
            return;
        }
        this.#pending = { state: next, ...question, ask };
        this.#drawn.ask(question.words, question.note);
        this.#drawn.say(question.note === null ? question.words : `${question.words} ${question.note}`);
    }

    // The program has ended, or waits for input that the exercise does not
    // give, before steps that the exercise asks at.
    #unreached(state) {
        const left = this.#exercise.ask.filter(({ step }) => step > state.step && !this.#answers.has(step));
        if (left.length === 0) return;
        this.#cannotAsk(left, `${state.ended ? "the program" : "its input"} ends at step ${state.step}`);
    }

    // The exercise's `asks` that cannot be asked, and `why`: said, and
    // counted as asked, not right.
    #cannotAsk(asks, why) {
        for (const { step } of asks) {
            this.#answers.set(step, { answer: "", right: false });
            this.#questions.set(step, { words: `This exercise cannot ask at step ${step}: ${why}.`, told: "" });
        }
        const steps = listed(asks.map(({ step }) => String(step)));
        this.#drawn.verdict = `This exercise cannot ask at step${asks.length === 1 ? "" : "s"} ${steps}: ${why}.`;
        this.#drawn.say(`${this.#drawn.verdict} ${this.#drawn.said}`);
        this.#exercised();
    }

    // What the exercise's part of the view shows: what it is, how far the
    // learner is, and, once all are asked, the score and the summary.
    #exerciseShown() {
        const exercise = this.#exercise;
        const input = this.entries
            .filter((given) => keyOf(given) === ENTER)
            .map((given) => textOf(given))
            .join(", ");
        const now = score(exercise, this.#answers);
        return {
            about:
                `An exercise on ${this.#name}, with the input ${input === "" ? "(none)" : input}: ` +
                `${now.of} question${now.of === 1 ? "" : "s"}, and ${exercise.pass} right the first time pass.`,
            progress: `Asked ${now.asked} of ${now.of}; right the first time: ${now.right}.`,
            score: now.done ? scoreWords(exercise, this.#answers) : "",
            summary: now.done ? summary(this.#name, input, exercise, this.#answers, this.#questions) : "",
        };
    }

    // A line of the dialogue, or the console's text around it, chosen:
    // the view goes to its step.
    #toLine(target) {
        const line = target instanceof Element && target.closest("[data-step]");
        if (line instanceof HTMLElement && this.open) void this.to(Number(line.dataset.step));
    }

    // For tests: the state shown, or null while the view is closed.
    state() {
        const state = this.#shown;
        if (this.#name === null || state === null) return null;
        return {
            program: this.#name,
            step: state.step,
            waiting: state.waiting,
            ended: state.ended,
            status: state.status,
            beyond: state.beyond,
            line: state.line,
            current: this.#drawn.current,
            source: this.#drawn.source,
            variables: state.variables.map(({ name, value }) => ({ name, value })),
            test: state.test && { line: state.test.line, text: state.test.text, held: state.test.held },
            output: [...state.output],
            said: this.#drawn.said,
            given: this.#given.length,
            question: this.#pending?.words ?? null,
            verdict: this.#drawn.verdict,
            busy: this.#busy !== 0,
            told: this.#drawn.status,
            slider: this.#drawn.slider,
            words: this.#drawn.words,
            exercise:
                this.#exercise &&
                (({ asked, right, of, done }) => ({ asked, right, of, done }))(score(this.#exercise, this.#answers)),
            summary: this.#drawn.summary,
        };
    }

    // A line typed at a read that waits, handed over with `key`; the state
    // it leads to is shown, where `draw`.
    #give(key, draw = true) {
        const tracer = this.#tracer;
        const { step, output } = tracer.state;
        const text = this.#typing;
        this.#typing = "";
        this.#given.push({ step, at: output.length, text, key });
        void tracer.step(); // (the read goes on to the statement after it, where the view stops)
        const given = key === END && text === "" ? tracer.end() : tracer.give(key === ENTER ? `${text}\n` : text);
        this.#busy++;
        return given
            .then((state) => {
                if (draw && tracer === this.#tracer) this.#render(state);
                return state;
            })
            .finally(() => this.#busy--);
    }

    // Shows `state`: the line, the values, the status, the dialogue, and
    // what the live region says of the step.
    #render(state) {
        const before = this.#shown;
        this.#shown = state;
        if (before !== state) this.#drawn.verdict = ""; // (a verdict is the step's that asked)
        const { rows } = shown(state, before);
        const test = tested(state);
        const stopped = this.#stopped;
        const { steps } = this.#tracer;
        const last = lastChanges(steps, state.step, state.variables.length);
        const words = stepWords(this.#name, state, steps, this.#lines);
        this.#drawn.draw({
            reached: Math.max(state.step, Math.min(steps.length, this.#bound)),
            words,
            history: () => this.#earlier(changesOf(steps, state.step), state),
            line: state.line,
            step: state.step,
            ended: state.ended || stopped,
            rows: rows.map((row) => ({ ...row, at: last.get(row.name) ?? null })),
            tested: test ? `The last test, on line ${state.test.line}: ${test}.` : "",
            status: stopped
                ? `line ${state.line}: stopped by Ctrl-C. Back, Restart or Run again follow it again.`
                : status(this.#name, state),
        });
        this.#over(state.ended || stopped);
        // (The dialogue as it stood, then the console program's run after it.)
        if (!this.#handed) this.#dialogue(state);
        if (state.beyond !== null) this.#handOver();
        if (before?.step !== state.step || before?.waiting !== state.waiting) this.#drawn.say(words);
        const [now, after] = [steps[state.step - 1], steps[state.step]];
        this.#makerAt = {
            step: state.step,
            line: state.ended ? null : state.line,
            names: [
                ...state.variables.filter(({ value }) => !Array.isArray(value)).map(({ name }) => name),
                ...(after?.changed ?? [])
                    .filter(({ index }) => index !== null)
                    .map(({ name, index }) => `${name}[${index}]`),
            ],
            writes: now && after ? after.written > now.written : null,
        };
        this.#maker?.at(this.#makerAt);
        if (this.#exercise !== null && this.#pending === null && !this.#askingMarked) {
            if (state.step === this.#bound && !state.ended) void this.#askMarked(state);
            else if (state.ended || (state.waiting && this.#queued.length === 0)) this.#unreached(state);
        }
    }

    // Each variable's values as `changes` (changesOf) has them, in words,
    // with their steps: an array's elements given in one step together.
    #earlier(changes, state) {
        return state.variables
            .filter(({ name }) => changes.has(name))
            .map(({ name, type }) => {
                const values = [];
                for (const { step, index, value } of changes.get(name)) {
                    const last = values.at(-1);
                    const element = type.replace(/\[.*/, "");
                    const words = index === null ? scalar(type, value) : `[${index}] ${scalar(element, value)}`;
                    if (index !== null && last?.step === step && last.count >= 1) {
                        last.count++;
                        last.words = `${last.first} to [${index}]`;
                    } else values.push({ step, words, count: index === null ? 0 : 1, first: `[${index}]` });
                }
                return { name, values: values.map(({ step, words }) => ({ step, words })) };
            });
    }

    // The console program has the console (the view having stopped
    // following): the view takes it back, and follows the textbook program
    // again to the step `at`, the lines typed given again on the way.
    #takeBack(at) {
        return this.#again(this.entries, Math.max(1, at));
    }

    // The view has stopped following: the console program is given the
    // lines typed, and goes on from its start as it would have.
    #handOver() {
        if (this.#handed) return;
        this.#handed = true;
        this.#session.start(this.#name, {
            entries: this.entries,
            after: `the view stopped following; ${this.#name} itself runs with the lines typed`,
            fromView: true,
            said: `${this.#name} itself has the console: the view stopped following its textbook program.`,
        });
    }

    // The console's transcript as it stood at the step: the output so far,
    // with each line typed where the program took it.
    // Each piece is the step's that wrote it, or read it: the pause after
    // that statement, where what it wrote or read shows last.
    #dialogue(state) {
        const shown = this.#given.filter(({ step }) => step < state.step || (step === state.step && state.waiting));
        const { steps } = this.#tracer;
        /** @type {[string, string, number][]} */
        const pieces = [];
        let [at, step] = [0, 1];
        const output = (to) => {
            // (What each statement wrote, up to the byte `to`.)
            for (; at < to && step <= state.step; step++) {
                const end = Math.min(to, steps[step - 1]?.written ?? to);
                if (end > at) pieces.push(["output", decoder.decode(state.output.subarray(at, end)), step]);
                at = Math.max(at, end);
            }
            if (at < to) pieces.push(["output", decoder.decode(state.output.subarray(at, to)), state.step]);
            at = to;
        };
        for (const typed of shown) {
            output(typed.at);
            pieces.push(["echo", typed.text + (typed.key === ENTER ? "\n" : ""), typed.step + 1]);
        }
        output(state.output.length);
        this.#terminal.show(pieces);
    }
}
