// The part of the view where a teacher makes an exercise of the dialogue
// shown, with no code: at the step shown, what the learner is asked (the
// line that runs next, what the step writes, or what a variable will
// hold), a note for the step if they like, and the pass mark; then the
// exercise's link, its embed code, or its package for a course site.
//
//   const maker = new ExerciseMaker(details, { share: (how, exercise) => ..., served: true });
//   maker.at({ step, line, names, writes });   // at each step shown
//
// It is drawn into the element given (the view's <details>, after its
// summary). This script holds exercise-sharing.js too, which the view
// asks of it: the two are loaded together, as a teacher opens the maker.
//
// `share` is told how (`link`, `embed`, or `scorm-1.2`, `scorm-2004`) and
// the exercise, as link.js writes it: { ask: [{ step, what, note? }],
// pass }, `what` being "line", "output" or { variable: NAME }. Where the
// page is not `served` with its files (the page in one file), only the
// link is offered.
//
// Relies on: the DOM, and element.js to make its elements.
import { element } from "./element.js";

export { shareExercise } from "./exercise-sharing.js";

// The longest note, in characters (as the exercise's link bounds it).
const NOTE = 280;

export class ExerciseMaker {
    #asks = []; // { step, line, what, note }, in the order of their steps
    #at = null; // the step shown: { step, line, names, writes }
    #what;
    #note;
    #add;
    #where;
    #list;
    #pass;
    #share;
    #said;

    /**
     * @param {HTMLElement} into
     * @param {{ share: (how: string, exercise: { ask: object[], pass: number }) => void, served: boolean }} told
     */
    constructor(into, { share, served }) {
        this.#share = share;
        this.#where = element("p", {});
        this.#what = element("select", { id: "maker-what" });
        this.#note = element("input", { id: "maker-note", type: "text", maxlength: String(NOTE), autocomplete: "off" });
        this.#add = element("button", { type: "button" }, "Ask here");
        this.#add.addEventListener("click", () => this.#asked());
        this.#list = element("ol", { class: "asks" });
        this.#list.addEventListener("click", (event) => {
            const button = event.target instanceof Element && event.target.closest("button[data-step]");
            if (!(button instanceof HTMLElement)) return;
            this.#asks = this.#asks.filter(({ step }) => step !== Number(button.dataset.step));
            this.#drawList();
            this.#add.focus();
        });
        this.#pass = element("input", {
            id: "maker-pass",
            type: "number",
            min: "0",
            max: "0",
            value: "0",
            inputmode: "numeric",
        });
        this.#said = element("p", { class: "unseen", "aria-live": "polite" });
        const shares = element("p", { class: "shares" });
        for (const [label, how] of [
            ["Copy exercise link", "link"],
            ["Copy exercise embed code", "embed"],
            ["Download for a course site (SCORM 1.2)", "scorm-1.2"],
            ["Download for a course site (SCORM 2004)", "scorm-2004"],
        ]) {
            if (how !== "link" && !served) continue;
            const button = element("button", { type: "button" }, label);
            button.addEventListener("click", () => {
                const made = this.exercise;
                if (made === null) this.#said.textContent = "Ask at one step at least first.";
                else this.#share(how, made);
            });
            shares.append(button, " ");
        }
        into.append(
            element(
                "p",
                {},
                "Step to where the learner is to be asked, choose what they are asked, and press Ask here. ",
                "The exercise's input is the dialogue's.",
            ),
            this.#where,
            element("p", {}, element("label", { for: "maker-what" }, "What they are asked: "), this.#what),
            element(
                "p",
                {},
                element("label", { for: "maker-note" }, "A note for this step (if you like): "),
                this.#note,
            ),
            element("p", {}, this.#add),
            this.#list,
            element("p", {}, element("label", { for: "maker-pass" }, "Right the first time to pass: "), this.#pass),
            shares,
            this.#said,
        );
    }

    // The exercise made so far, or null before any step asks.
    get exercise() {
        if (this.#asks.length === 0) return null;
        const pass = Math.max(0, Math.min(this.#asks.length, Math.trunc(Number(this.#pass.value) || 0)));
        return {
            ask: this.#asks.map(({ step, what, note }) => (note === "" ? { step, what } : { step, what, note })),
            pass,
        };
    }

    // Everything made goes (a new dialogue has other steps).
    clear() {
        this.#asks = [];
        this.#drawList();
    }

    // The step shown: `line` about to run, the variables' `names` that can
    // be asked of (and the elements the step changes), and whether the
    // step `writes` (null: not yet known).
    at({ step, line, names, writes }) {
        this.#at = { step, line, names, writes };
        this.#where.textContent =
            line === null ? `Step ${step}: the program has ended.` : `Step ${step}, before line ${line} runs.`;
        const options = [element("option", { value: "line" }, "Which line runs next")];
        if (writes !== false) options.push(element("option", { value: "output" }, "What this line writes"));
        for (const name of names) options.push(element("option", { value: `=${name}` }, `What ${name} will hold`));
        const chosen = this.#what.value;
        this.#what.replaceChildren(...options);
        if ([...this.#what.options].some((option) => option.value === chosen)) this.#what.value = chosen;
        this.#add.disabled = line === null;
        const asked = this.#asks.find((ask) => ask.step === step);
        this.#add.textContent = asked ? "Ask this here instead" : "Ask here";
    }

    #asked() {
        const at = this.#at;
        if (at === null || at.line === null) return;
        const value = this.#what.value;
        const what = value.startsWith("=") ? { variable: value.slice(1) } : value;
        const ask = { step: at.step, line: at.line, what, note: [...this.#note.value.trim()].slice(0, NOTE).join("") };
        const many = this.#asks.length;
        this.#asks = [...this.#asks.filter(({ step }) => step !== at.step), ask].sort((a, b) => a.step - b.step);
        if (Number(this.#pass.value) === many) this.#pass.value = String(this.#asks.length); // (all, until set)
        this.#note.value = "";
        this.#drawList();
        this.#said.textContent = `Step ${at.step} asks ${this.#described(ask)}.`;
    }

    #described({ what }) {
        if (what === "line") return "which line runs next";
        if (what === "output") return "what the line writes";
        return `what ${what.variable} will hold`;
    }

    #drawList() {
        this.#pass.max = String(this.#asks.length);
        if (Number(this.#pass.value) > this.#asks.length) this.#pass.value = String(this.#asks.length);
        this.#list.replaceChildren(
            ...this.#asks.map((ask) => {
                const remove = element("button", { type: "button", "data-step": String(ask.step) }, "Remove");
                remove.setAttribute("aria-label", `Remove the question at step ${ask.step}`);
                const note = ask.note === "" ? "" : ` (note: ${ask.note})`;
                return element("li", {}, `Step ${ask.step}, line ${ask.line}: ${this.#described(ask)}${note} `, remove);
            }),
        );
        if (this.#at !== null) this.at(this.#at);
    }
}
