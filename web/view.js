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
// This module steps, replays and lends: what a state shows in words
// (view-text.js), the questions of Ask me first (view-questions.js) and
// the drawing of the view's elements (view-elements.js) are modules of
// their own. The view knows nothing of what a program does: the lines,
// the values and the input come from the program as the tracer follows
// it.
//
// Relies on: tracer.js to follow the program; view-text.js,
// view-questions.js and view-elements.js; link.js for Copy link; a
// console (console.js), whose keys the view takes (as a Keys owner), and
// a session (session.js) to lend the console to the view and take it
// back; entries.js for the keys of the lines typed; files.js for the
// textbook program, its source and view.css, its style.
import { END, ENTER, INTERRUPT, entry, keyOf, textOf } from "./entries.js";
import { file, styleSheet } from "./files.js";
import { NOTHING } from "./line-discipline.js";
import { Tracer } from "./tracer.js";
import { questionFor, verdict } from "./view-questions.js";
import { ViewElements } from "./view-elements.js";
import { shown, status, stepWords, tested } from "./view-text.js";

const decoder = new TextDecoder();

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
    #tracer = null;
    #given = []; // the lines typed: { step, at, text, key } (at: output bytes before it)
    #typing = ""; // the field's text as the view took it
    #shown = null; // the state shown
    #opening = 0;
    #busy = 0; // lines given whose state is not yet shown
    #queued = []; // the entries of a link still to be typed, as the program waits
    #pending = null; // the question asked: { state, right, told } (the step it is before, not yet shown)
    #handed = false; // the console has gone to the console program, the view having stopped following
    /** @type {import("./console.js").Keys} */
    #keys; // what the console's keys act on while the view is open
    #opened; // told whether the view shows

    /**
     * @param {import("./console.js").Console} terminal
     * @param {import("./session.js").Session} session
     * @param {{ after: Element, console: HTMLElement, opened: (open: boolean) => void }} where `after`, the
     *     element that the view's elements go after; `console`, the console's element, kept in view on a
     *     narrow screen; `opened`, told as the view shows and as it closes
     */
    constructor(terminal, session, { after, console, opened }) {
        this.#terminal = terminal;
        this.#session = session;
        this.#opened = opened;
        this.#drawn = new ViewElements(after, console, {
            act: (act) => this.act(act),
            answer: (text) => this.#answered(text),
        });
        terminal.listen((event) => this.#drawn.key(event));
        const view = this;
        this.#keys = {
            get name() {
                return view.#name;
            },
            get ended() {
                return view.#tracer?.state.ended ?? true;
            },
            get typing() {
                return Boolean(view.#tracer?.state.waiting);
            },
            edit(value) {
                if (!this.typing) return NOTHING;
                view.#typing = value;
                return { value, caret: value.length, refused: 0 };
            },
            enter: () => (this.#keys.typing ? (this.#give(ENTER), "") : null),
            end: () => (this.#keys.typing ? (this.#give(END), "") : null),
            interrupt: () =>
                this.#drawn.say("Ctrl-C does not stop a program that the view follows: close the view to run it."),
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
    // the view and the step shown, as link.js writes them.
    async link() {
        const { link } = await import("./link.js");
        return link(this.#name, this.entries, this.#shown.step);
    }

    // Opens the view on `name`, from its first statement, or at the step
    // `at`, with the `entries` of a link typed at its reads as they wait
    // (on the way there, and after, as it is stepped on); gives the
    // state, or null when another show overtook this one.
    async show(name, { entries = [], at = null } = {}) {
        const mine = ++this.#opening;
        const [module, source] = await Promise.all([moduleOf(name), sourceOf(name), styleSheet("view.css")]);
        const tracer = await Tracer.start(module, "");
        if (mine !== this.#opening) return null;
        const lent = this.#session.lend();
        this.#name = name;
        this.#tracer = tracer;
        this.#given = [];
        this.#typing = "";
        this.#shown = this.#pending = null;
        this.#handed = false;
        this.#drawn.open(source.replace(/\n$/, "").split("\n"));
        this.#opened(true);
        this.#terminal.attach(this.#keys, {
            after: lent ? `${lent.summary}; the view follows ${name}'s textbook program from its start` : null,
        });
        this.#render(tracer.state);
        this.#queued = entries.filter((given) => keyOf(given) !== INTERRUPT); // (the view stops nothing)
        if (at !== null) await this.#replay(tracer, at);
        return this.#tracer === tracer ? this.state() : null;
    }

    // Steps on to the step `at`, typing the link's entries at the reads
    // that wait.
    async #replay(tracer, at) {
        for (let state = tracer.state; tracer === this.#tracer && state.step < at && !state.ended;) {
            if (state.waiting && this.#queued.length === 0) break;
            state = await (state.waiting ? this.#typeQueued() : tracer.step());
        }
        if (tracer === this.#tracer) this.#render(tracer.state);
    }

    // The next step of a link typed at the read that waits.
    #typeQueued() {
        const next = this.#queued.shift();
        this.#typing = textOf(next);
        return this.#give(keyOf(next));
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
        if (this.#pending !== null) {
            // Asked, and not answered: the step is shown, and is the one stepped.
            this.#answered(null);
            if (act === "step") return this.state();
        }
        if (this.#handed) {
            if (act !== "back" && act !== "restart") return this.state();
            return this.#takeBack(act === "back" ? tracer.state.step - 1 : 1);
        }
        const before = tracer.state;
        let state = await tracer[act]();
        if (act === "step" && this.#drawn.asking && tracer === this.#tracer && this.#ask(before, state)) {
            return this.state();
        }
        if (tracer === this.#tracer && state.waiting && this.#queued.length !== 0) state = await this.#typeQueued();
        if (tracer === this.#tracer) this.#render(state);
        return this.state();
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
        const words = verdict(pending, answer);
        this.#render(pending.state);
        this.#drawn.verdict = words;
        this.#drawn.say(`${words} ${this.#drawn.said}`);
        if (answer !== null) this.#terminal.focus();
    }

    // `count` steps on (back where it is negative), stopping early where
    // the program waits for input (unless a link's step is still to be
    // typed: it is typed there) or has ended; gives the state.
    async step(count) {
        const tracer = this.#tracer;
        if (tracer === null) return null;
        if (this.#handed && count < 0) return this.#takeBack(tracer.state.step + count);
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
        };
    }

    // A line typed at a read that waits, handed over with `key`.
    #give(key) {
        const tracer = this.#tracer;
        const { step, output } = tracer.state;
        const text = this.#typing;
        this.#typing = "";
        this.#given.push({ step, at: output.length, text, key });
        this.#terminal.took(text, key);
        void tracer.step(); // (the read goes on to the statement after it, where the view stops)
        const given = key === END && text === "" ? tracer.end() : tracer.give(key === ENTER ? `${text}\n` : text);
        this.#busy++;
        return given
            .then((state) => {
                if (tracer === this.#tracer) this.#render(state);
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
        const { rows, changes } = shown(state, before);
        const test = tested(state);
        this.#drawn.draw({
            line: state.line,
            step: state.step,
            ended: state.ended,
            rows,
            tested: test ? `The last test, on line ${state.test.line}: ${test}.` : "",
            status: status(this.#name, state),
        });
        if (state.beyond !== null) this.#handOver();
        else this.#dialogue(state);
        const words = stepWords(this.#name, state, before, changes);
        if (words !== null) this.#drawn.say(words);
    }

    // The console program has the console (the view having stopped
    // following): the view takes it back, and follows the textbook program
    // again to the step `at`, the lines typed given again on the way.
    #takeBack(at) {
        return this.show(this.#name, { entries: this.entries, at: Math.max(1, at) });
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
        });
    }

    // The console's transcript as it stood at the step: the output so far,
    // with each line typed where the program took it.
    #dialogue(state) {
        const shown = this.#given.filter(({ step }) => step < state.step || (step === state.step && state.waiting));
        const pieces = [];
        let at = 0;
        for (const typed of shown) {
            pieces.push(["output", decoder.decode(state.output.subarray(at, typed.at))]);
            pieces.push(["echo", typed.text + (typed.key === ENTER ? "\n" : "")]);
            at = typed.at;
        }
        pieces.push(["output", decoder.decode(state.output.subarray(at))]);
        this.#terminal.show(pieces);
    }
}
