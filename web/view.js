// The view of the program beside its dialogue: the textbook program of the
// program picked (programs/textbook/NAME.c) as an ordered list of its
// lines, the line about to run marked; what its variables hold, with what
// the last step changed marked, and what its last test gave; the buttons
// and keys that step through it; a status that says where it is; and a
// polite live region of its own that says, once a step, the line and
// what changed. While the view is
// open the console is the textbook program's: when it waits, what is
// typed is given to it, and the transcript shows the dialogue as it stood
// at the step shown (Back across a read shows it as it was, and asks for
// nothing again). Closed, the page runs the console program again, with
// the lines typed so far given again as a link's steps are. Where the
// input needs more room than the textbook program has, the view stops
// following, and hands the lines typed to the console program at once,
// which goes on as it would have; Back or Restart then take the console
// back.
//
// The view knows nothing of what a program does: the lines, the values
// and the input come from the program as the tracer follows it. What a
// state shows in words (view-text.js) and the questions of Ask me first
// (view-questions.js) are modules of their own, with no DOM.
//
// Relies on: tracer.js to follow the program; view-text.js and
// view-questions.js; link.js for Copy link; a console (console.js) and
// a session (session.js) to lend the console to the view and take it
// back; steps.js for the keys of the lines typed; the page's #run row,
// after which the view goes; files.js for the textbook program, its
// source and view.css, its style.
import { file, styleSheet } from "./files.js";
import { NOTHING } from "./line-discipline.js";
import { END, ENTER, INTERRUPT, keyOf, step as stepOf, textOf } from "./steps.js";
import { Tracer } from "./tracer.js";
import { questionFor, verdict } from "./view-questions.js";
import { shown, status, tested } from "./view-text.js";

const decoder = new TextDecoder();

// The keys that step, as aria-keyshortcuts names them and as shown.
const ACTIONS = [
    {
        act: "step",
        label: "Step",
        keys: "F10",
        shown: ["F10"],
        matches: (e) => e.key === "F10" && !e.shiftKey && !e.ctrlKey,
    },
    {
        act: "back",
        label: "Back",
        keys: "Shift+F10",
        shown: ["Shift", "F10"],
        matches: (e) => e.key === "F10" && e.shiftKey && !e.ctrlKey,
    },
    {
        act: "continue",
        label: "Continue",
        keys: "F8",
        shown: ["F8"],
        matches: (e) => e.key === "F8" && !e.shiftKey && !e.ctrlKey,
    },
    {
        act: "restart",
        label: "Restart",
        keys: "Control+Shift+F8",
        shown: ["Ctrl", "Shift", "F8"],
        matches: (e) => e.key === "F8" && e.shiftKey && e.ctrlKey,
    },
];

const compiled = {};
const sources = {};
const fetched = (name, as) =>
    file(`programs/textbook/${name}`).then((response) => {
        if (!response.ok) throw new Error(`${name} could not be loaded (${response.status})`);
        return as(response);
    });
const moduleOf = (name) => (compiled[name] ??= fetched(`${name}.wasm`, (r) => WebAssembly.compileStreaming(r)));
const sourceOf = (name) => (sources[name] ??= fetched(`${name}.c`, (r) => r.text()));

const element = (tag, attributes = {}, ...children) => {
    const node = document.createElement(tag);
    for (const [name, value] of Object.entries(attributes)) node.setAttribute(name, value);
    node.append(...children);
    return node;
};

export class View {
    #terminal;
    #session;
    #section;
    #source;
    #variables;
    #tested; // what the last test gave
    #status;
    #said;
    #buttons = {};
    #name = null;
    #tracer = null;
    #lines = []; // the source's lines
    #given = []; // the lines typed: { step, at, text, key } (at: output bytes before it)
    #typing = ""; // the field's text as the view took it
    #shown = null; // the state shown
    #opening = 0;
    #busy = 0; // lines given whose state is not yet shown
    #queued = []; // the steps of a link still to be typed, as the program waits
    #asking; // the checkbox of Ask me first
    #question;
    #questionLabel;
    #answer;
    #verdict;
    #pending = null; // the question asked: { state, right, told } (the step it is before, not yet shown)
    #handed = false; // the console has gone to the console program, the view having stopped following
    /** @type {import("./console.js").Keys} */
    #keys; // what the console's keys act on while the view is open

    /**
     * @param {import("./console.js").Console} terminal
     * @param {import("./session.js").Session} session
     * @param {Element} after
     */
    constructor(terminal, session, after) {
        this.#terminal = terminal;
        this.#session = session;
        const controls = element("div", { class: "controls", role: "group", "aria-label": "Steps" });
        for (const { act, label, keys, shown } of ACTIONS) {
            const kbd = shown.flatMap((key, i) =>
                i === 0 ? [element("kbd", {}, key)] : ["+", element("kbd", {}, key)],
            );
            const button = element(
                "button",
                { type: "button", "aria-keyshortcuts": keys },
                label,
                element("span", { class: "shortcut" }, " ", ...kbd),
            );
            button.addEventListener("mousedown", (event) => event.preventDefault()); // (the field keeps the focus)
            button.addEventListener("click", () => this.act(act));
            this.#buttons[act] = button;
            controls.append(button);
        }
        this.#status = element("p", { class: "view-status" });
        this.#said = element("div", { class: "unseen", "aria-live": "polite", "aria-atomic": "true" });
        this.#source = element("ol", { class: "source", "aria-label": "The program's lines", tabindex: "0" });
        this.#variables = element("dl", { class: "variables" });
        this.#tested = element("p", { class: "tested" });
        // Ask me first: a question before a step that changes a value or
        // jumps to another line than the next.
        this.#asking = element("input", { type: "checkbox", id: "view-ask" });
        const ask = element(
            "p",
            { class: "ask" },
            this.#asking,
            " ",
            element("label", { for: "view-ask" }, "Ask me first: before a step, what it will do"),
        );
        this.#question = element("form", { class: "question", hidden: "" });
        this.#questionLabel = element("label", { for: "view-answer" });
        this.#answer = element("input", {
            id: "view-answer",
            type: "text",
            autocomplete: "off",
            autocapitalize: "off",
            spellcheck: "false",
        });
        this.#question.append(
            this.#questionLabel,
            " ",
            this.#answer,
            " ",
            element("button", { type: "submit" }, "Answer"),
        );
        this.#question.addEventListener("submit", (event) => {
            event.preventDefault();
            this.#answered(this.#answer.value);
        });
        this.#verdict = element("p", { class: "verdict" });
        this.#section = element(
            "section",
            { id: "view", "aria-labelledby": "view-heading", hidden: "" },
            element("h2", { id: "view-heading" }, "The program"),
            controls,
            ask,
            this.#question,
            this.#verdict,
            this.#status,
            this.#said,
            this.#source,
            element("h3", {}, "What it holds"),
            this.#variables,
            this.#tested,
        );
        after.after(this.#section);
        const onKey = (event) => {
            if (this.#name === null || event.altKey || event.metaKey) return;
            const action = ACTIONS.find(({ matches }) => matches(event));
            if (!action) return;
            event.preventDefault();
            this.act(action.act);
        };
        this.#section.addEventListener("keydown", onKey);
        terminal.listen(onKey);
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
                this.#say("Ctrl-C does not stop a program that the view follows: close the view to run it."),
        };
    }

    get open() {
        return this.#name !== null;
    }

    // The lines typed so far, as a link's steps.
    get steps() {
        return [...this.#given.map(({ text, key }) => stepOf(text, key)), ...this.#queued];
    }

    // The fragment that Copy link copies: the program, the lines typed in
    // the view and the step shown, as link.js writes them.
    async link() {
        const { link } = await import("./link.js");
        return link(this.#name, this.steps, this.#shown.step);
    }

    // Opens the view on `name`, from its first statement, or at the step
    // `at`, with the `steps` of a link typed at its reads as they wait
    // (on the way there, and after, as it is stepped on); gives the
    // state, or null when another show overtook this one.
    async show(name, { steps = [], at = null } = {}) {
        const mine = ++this.#opening;
        const [module, source] = await Promise.all([moduleOf(name), sourceOf(name), styleSheet("view.css")]);
        const tracer = await Tracer.start(module, "");
        if (mine !== this.#opening) return null;
        const lent = this.#session.lend();
        this.#name = name;
        this.#tracer = tracer;
        this.#lines = source.replace(/\n$/, "").split("\n");
        this.#given = [];
        this.#typing = "";
        this.#shown = this.#pending = null;
        this.#handed = false;
        this.#question.hidden = true;
        this.#verdict.textContent = "";
        this.#source.replaceChildren(...this.#lines.map((line) => element("li", {}, line)));
        this.#section.hidden = false;
        this.#terminal.attach(this.#keys, {
            after: lent ? `${lent.summary}; the view follows ${name}'s textbook program from its start` : null,
        });
        this.#render(tracer.state);
        this.#queued = steps.filter((step) => keyOf(step) !== INTERRUPT); // (the view stops nothing)
        if (at !== null) await this.#replay(tracer, at);
        return this.#tracer === tracer ? this.state() : null;
    }

    // Steps on to the step `at`, typing the link's steps at the reads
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
        const [name, steps, handed] = [this.#name, this.steps, this.#handed];
        this.#opening++;
        this.#name = this.#tracer = this.#shown = this.#pending = null;
        this.#section.hidden = true;
        if (!quietly && !handed)
            this.#session.start(name, { steps, after: `${name}'s textbook program was followed in the view` });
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
        if (act === "step" && this.#asking.checked && tracer === this.#tracer && this.#ask(before, state)) {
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
        this.#questionLabel.textContent = question.words;
        this.#answer.value = "";
        this.#verdict.textContent = "";
        this.#question.hidden = false;
        this.#answer.focus();
        this.#say(question.words);
        return true;
    }

    // The answer to the question asked (null: none), said right or not;
    // then the step is shown.
    #answered(answer) {
        const pending = this.#pending;
        if (pending === null) return;
        this.#pending = null;
        this.#question.hidden = true;
        const words = verdict(pending, answer);
        this.#verdict.textContent = words;
        this.#render(pending.state);
        this.#say(`${words} ${this.#said.textContent}`);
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
            current: this.#source.querySelector('[aria-current="step"]')?.textContent ?? null,
            source: [...this.#source.children].map((li) => li.textContent).join("\n") + "\n",
            variables: state.variables.map(({ name, value }) => ({ name, value })),
            test: state.test,
            output: [...state.output],
            said: this.#said.textContent,
            given: this.#given.length,
            question: this.#pending?.words ?? null,
            verdict: this.#verdict.textContent,
            busy: this.#busy !== 0,
            told: this.#status.textContent,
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

    // Shows `state`: the line, the values, the status, the dialogue.
    #render(state) {
        const before = this.#shown;
        this.#shown = state;
        for (const [i, li] of [...this.#source.children].entries()) {
            if (i + 1 === state.line) li.setAttribute("aria-current", "step");
            else li.removeAttribute("aria-current");
        }
        const changes = this.#values(state, before);
        const test = tested(state);
        this.#tested.textContent = test ? `The last test, on line ${state.test.line}: ${test}.` : "";
        this.#status.textContent = status(this.#name, state);
        for (const act of ["step", "continue"]) this.#buttons[act].disabled = state.ended;
        this.#buttons.back.disabled = state.step <= 1;
        if (state.beyond !== null) this.#handOver();
        else this.#dialogue(state);
        // (Read after every change is made: the page is laid out once.)
        const current = this.#source.children[(state.line ?? 0) - 1];
        if (current) this.#follow(current);
        if (before?.step !== state.step || before?.waiting !== state.waiting) {
            const where = state.ended ? this.#status.textContent : `line ${state.line}`;
            const wrote =
                before &&
                state.output.length > before.output.length &&
                decoder.decode(state.output.subarray(before.output.length));
            const parts = [
                changes.join(", "),
                test,
                wrote && `it wrote "${wrote.trim()}"`,
                state.waiting && "it waits for input",
            ];
            this.#say(`${where}${parts.some(Boolean) ? ": " : ""}${parts.filter(Boolean).join("; ")}`);
        }
    }

    // The console program has the console (the view having stopped
    // following): the view takes it back, and follows the textbook program
    // again to the step `at`, the lines typed given again on the way.
    #takeBack(at) {
        return this.show(this.#name, { steps: this.steps, at: Math.max(1, at) });
    }

    // The view has stopped following: the console program is given the
    // lines typed, and goes on from its start as it would have.
    #handOver() {
        if (this.#handed) return;
        this.#handed = true;
        this.#session.start(this.#name, {
            steps: this.steps,
            after: `the view stopped following; ${this.#name} itself runs with the lines typed`,
            fromView: true,
        });
    }

    #say(words) {
        this.#said.textContent = words;
    }

    // The source's list scrolled, within itself, to show `item`.
    #follow(item) {
        const list = this.#source;
        const [top, bottom] = [item.offsetTop, item.offsetTop + item.offsetHeight];
        if (top < list.scrollTop || bottom > list.scrollTop + list.clientHeight) {
            list.scrollTop = Math.max(0, top - list.clientHeight / 3);
        }
    }

    // The variables, each with its value, as view-text.js writes them;
    // gives what changed, in words.
    #values(state, before) {
        const { rows, changes } = shown(state, before, this.#lines[(state.line ?? 0) - 1] ?? "");
        this.#variables.replaceChildren(
            ...rows.map((row) => {
                const dd = element("dd");
                if (row.slots === undefined) {
                    dd.textContent = row.text;
                    if (row.changed) dd.className = "changed";
                } else {
                    const boxes = element("ol", { class: "boxes", "aria-label": row.name });
                    for (const slot of row.slots) {
                        const li = element("li", {}, slot.text);
                        for (const mark of ["unset", "changed", "compared", "matched"]) {
                            if (slot[mark]) li.classList.add(mark);
                        }
                        if (slot.title !== null) li.title = slot.title;
                        boxes.append(li);
                    }
                    dd.append(boxes);
                    if (row.of !== null) dd.append(element("span", { class: "room" }, ` of ${row.of}`));
                }
                return element("div", {}, element("dt", {}, row.name), dd);
            }),
        );
        return changes;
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
