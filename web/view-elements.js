// The view's elements, and nothing but drawing them: a section after the
// element it is given, with the step buttons (and the keys that press
// them), Ask me first and its question, the verdict, the status, a polite
// live region of its own, the source's lines with the one about to run
// marked, what the variables hold, and the last test. It draws what it is
// given, in words and marks (view-text.js makes them), and tells its owner
// (view.js) what a person pressed.
//
// What a learner follows a step by is at a glance, with nothing for them
// to scroll: the step buttons, the question asked, the line about to run
// with two lines on either side of it (the source's list is at least that
// tall, and is scrolled, within itself, to centre the line), each value,
// the slots that the step reads or changed (an array's boxes are scrolled,
// within their row, to show them), and the last test. On a narrow screen
// these are a sheet along the bottom of the window, or along the top of an
// on-screen keyboard, whose height the page's style has as --sheet. The
// console given is kept in view (above the sheet) at each step.
//
//   const drawn = new ViewElements(after, console, { act: (name) => ..., answer: (text) => ... });
//   drawn.open(lines);  drawn.draw({ line, rows, tested, status, step, ended });
//   drawn.ask("What will count hold after line 8?");  drawn.say(words);
//
// Relies on: the DOM, and ResizeObserver; view.css for how it looks;
// view-text.js's mark for a space; element.js to make its elements.
import { element } from "./element.js";
import { SPACE } from "./view-text.js";

// The keys that step, as aria-keyshortcuts names them and as shown; `act`
// is what the owner is told.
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

export class ViewElements {
    #section;
    #buttons = {};
    #status;
    #said;
    #source;
    #variables;
    #tested;
    #asking; // the checkbox of Ask me first
    #question;
    #questionLabel;
    #answer;
    #verdict;
    #glance; // what a step is followed by (above)
    #slider; // the line of steps reached so far
    #where; // the slider's step, as shown beside it
    #showWords; // the checkbox of the step's words shown
    #words;
    #earlier; // the variables' earlier values, shown on request
    #history = () => []; // what the earlier values are, asked for as they show
    #note; // a teacher's note, with the question it goes with
    #exercise; // the exercise's part: what it is, how far the learner is, the score
    #about;
    #progress;
    #score;
    #summary;
    #courseTold;
    #making = null; // where a teacher makes an exercise
    #restart; // Restart's choice
    #console;
    #line = null; // the line marked
    #width = 0; // the source's width when its least height was set
    #sheet = 0; // the glance's height as last settled
    #act;

    /**
     * @param {Element} after
     * @param {HTMLElement} console kept in view above the sheet, on a narrow screen
     * @param {{ act: (name: string) => void, answer: (text: string) => void, to: (step: number) => void }} told
     *     `to`, a step asked for by the line of steps or a variable's change
     */
    constructor(after, console, told) {
        this.#act = told.act;
        this.#console = console;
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
            button.addEventListener("click", () => this.#press(act));
            this.#buttons[act] = button;
            controls.append(button);
        }
        // The line of steps: any step reached so far, by dragging or by its
        // keys (arrows, Page Up and Down, Home, End).
        this.#slider = element("input", {
            type: "range",
            class: "slider",
            min: "1",
            max: "1",
            step: "1",
            value: "1",
            "aria-label": "Step",
        });
        this.#slider.addEventListener("input", () => told.to(Number(this.#slider.value)));
        this.#where = element("span", { class: "where", "aria-hidden": "true" });
        const line = element("div", { class: "line-of-steps" }, this.#slider, this.#where);
        this.#status = element("p", { class: "view-status" });
        this.#said = element("div", { class: "unseen", "aria-live": "polite", "aria-atomic": "true" });
        this.#source = element("ol", { class: "source", "aria-label": "The program's lines", tabindex: "0" });
        this.#variables = element("dl", { class: "variables" });
        this.#tested = element("p", { class: "tested" });
        // Ask me first: a question before a step that changes a value or
        // jumps to another line than the next.
        const ask = checkbox("view-ask", "Ask me first: before a step, what it will do", () => this.#keepConsole());
        this.#asking = ask.querySelector("input");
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
            told.answer(this.#answer.value);
        });
        this.#note = element("p", { class: "note", hidden: "" });
        // An exercise: what it is, how far the learner is, then the score and
        // the summary to copy.
        this.#about = element("p", {});
        this.#progress = element("p", {});
        this.#score = element("p", { class: "score" });
        this.#summary = element("textarea", { readonly: "", rows: "6", "aria-label": "Summary", spellcheck: "false" });
        const copySummary = element("button", { type: "button" }, "Copy the summary");
        this.#courseTold = element("p", { class: "course" });
        const done = element("div", { class: "done", hidden: "" }, this.#summary, " ", copySummary);
        copySummary.addEventListener("click", async () => {
            const { copy } = await import("./exchange.js");
            this.say((await copy(this.#summary.value)) ? "Summary copied." : "Select the summary and copy it.");
        });
        this.#exercise = element(
            "section",
            { class: "exercise", "aria-labelledby": "exercise-heading", hidden: "" },
            element("h3", { id: "exercise-heading" }, "Exercise"),
            this.#about,
            this.#progress,
            this.#score,
            done,
            this.#courseTold,
        );
        this.#verdict = element("p", { class: "verdict" });
        this.#words = element("p", { class: "words", hidden: "" });
        const words = checkbox("view-words", "Show each step in words", () => {
            this.#words.hidden = !this.#showWords.checked;
            this.#settle();
        });
        this.#showWords = words.querySelector("input");
        // A variable's last change, or an earlier value's step, goes there.
        this.#earlier = element(
            "details",
            { class: "earlier" },
            element("summary", {}, "Earlier values"),
            element("ul", {}),
        );
        this.#earlier.addEventListener("toggle", () => this.#drawEarlier());
        for (const list of [this.#variables, this.#earlier]) {
            list.addEventListener("click", (event) => {
                const button = event.target instanceof Element && event.target.closest("button[data-step]");
                if (button instanceof HTMLElement) told.to(Number(button.dataset.step));
            });
        }
        // Restart's choice: the same input, or new.
        this.#restart = element("div", { class: "restart", role: "group", "aria-label": "Start again", hidden: "" });
        this.#restart.append(element("span", {}, "Start again:"));
        for (const [label, act] of [
            ["With the same input", "restart"],
            ["With new input", "restart-new"],
        ]) {
            const button = element("button", { type: "button" }, label);
            button.addEventListener("click", () => this.#restarted(act));
            this.#restart.append(button);
        }
        this.#restart.addEventListener("keydown", (event) => {
            if (event.key !== "Escape") return;
            event.preventDefault();
            this.#restarted(null);
        });
        this.#glance = element(
            "div",
            { class: "glance" },
            controls,
            line,
            this.#restart,
            this.#note,
            this.#question,
            this.#verdict,
            this.#words,
            this.#source,
            element("h3", {}, "What it holds"),
            this.#variables,
            this.#tested,
        );
        this.#section = element(
            "section",
            { id: "view", "aria-labelledby": "view-heading", hidden: "" },
            element("h2", { id: "view-heading" }, "The program"),
            this.#exercise,
            ask,
            words,
            this.#status,
            this.#said,
            this.#glance,
            this.#earlier,
        );
        after.after(this.#section);
        this.#section.addEventListener("keydown", (event) => this.key(event));
        // The sheet's height, for the page's style; the source's least
        // height, once its width is known.
        // (A change of room moves the page only where it moved the sheet's
        // edge: a person who scrolled the page to the view's other parts
        // keeps their place.)
        new ResizeObserver(() => this.#settle(this.#sheet !== this.#glance.offsetHeight)).observe(this.#glance);
        new ResizeObserver(() => this.#settle(false)).observe(this.#source);
    }

    // Where a teacher makes an exercise, at the view's end: `opened` is
    // told of its element (a <details>, after its summary) as it first
    // opens.
    making(opened) {
        const details = element(
            "details",
            { class: "maker" },
            element("summary", {}, "Make an exercise of this dialogue"),
        );
        details.addEventListener("toggle", function first() {
            if (!details.open) return;
            details.removeEventListener("toggle", first);
            opened(details);
        });
        this.#making = details;
        this.#section.append(details);
    }

    // Whether that shows (not in an exercise: its learner is asked there).
    set makingShown(shown) {
        if (this.#making !== null) this.#making.hidden = !shown;
    }

    // Whether the glance is a sheet, as on a narrow screen.
    get #narrow() {
        return !this.#section.hidden && getComputedStyle(this.#glance).position === "fixed";
    }

    // A key pressed in the view, or given to it from the console: a step
    // key presses its button's act (and goes no further).
    key(event) {
        if (this.#section.hidden || event.altKey || event.metaKey) return;
        const action = ACTIONS.find(({ matches }) => matches(event));
        if (!action) return;
        event.preventDefault();
        this.#press(action.act);
    }

    // A step button pressed (or its key): Restart offers its choice first.
    #press(act) {
        if (act !== "restart") return this.#act(act);
        this.#restart.hidden = false;
        this.#settle();
        /** @type {HTMLElement} */ (this.#restart.querySelector("button")).focus({ preventScroll: true });
    }

    // Restart's choice made (`act`), or put off (null): the focus goes back
    // to the console's field.
    #restarted(act) {
        this.#restart.hidden = true;
        this.#console.querySelector("input")?.focus({ preventScroll: true });
        this.#settle();
        if (act !== null) this.#act(act);
    }

    // Shown, with the source's `lines`, and no question or verdict.
    open(lines) {
        this.#question.hidden = this.#restart.hidden = true;
        this.#verdict.textContent = "";
        this.#source.style.minHeight = "";
        this.#line = null;
        this.#width = 0;
        this.#source.replaceChildren(...lines.map((line) => element("li", {}, line)));
        this.#section.hidden = false;
    }

    // The exercise's part, as the view has it (null: no exercise): what it
    // is, how far the learner is, and once done the score and summary.
    exercise(shown) {
        this.#exercise.hidden = shown === null;
        this.#asking.closest("p").hidden = shown !== null; // (its questions are the exercise's)
        if (shown === null) return;
        this.#about.textContent = shown.about;
        this.#progress.textContent = shown.progress;
        this.#score.textContent = shown.score;
        this.#summary.value = shown.summary;
        /** @type {HTMLElement} */ (this.#summary.parentElement).hidden = shown.summary === "";
        this.#courseTold.textContent = "";
        if (shown.score !== "") this.#exercise.scrollIntoView({ block: "nearest" }); // (the score shows)
    }

    // What the course site made of the score, in words.
    courseTold(words) {
        this.#courseTold.textContent = words;
    }

    get summary() {
        return this.#summary.value;
    }

    close() {
        this.#section.hidden = true;
        document.documentElement.style.removeProperty("--sheet");
    }

    // Whether Ask me first is ticked.
    get asking() {
        return this.#asking.checked;
    }

    // The question `words` is asked, with a teacher's `note` where there is
    // one, its answer's field empty and focused; null: no question shows.
    ask(words, note = null) {
        this.#question.hidden = words === null;
        this.#note.hidden = words === null || note === null;
        this.#note.textContent = note ?? "";
        if (words === null) return this.#settle();
        this.#questionLabel.textContent = words;
        this.#answer.value = "";
        this.#verdict.textContent = "";
        this.#answer.focus({ preventScroll: this.#narrow }); // (the sheet is on screen)
        this.#settle();
    }

    set verdict(words) {
        this.#verdict.textContent = words;
        this.#settle();
    }

    get verdict() {
        return this.#verdict.textContent;
    }

    // What the live region says.
    say(words) {
        this.#said.textContent = words;
    }

    get said() {
        return this.#said.textContent;
    }

    /**
     * A state drawn: the line about to run marked (and scrolled to, within
     * the source's list), each variable's row, the last test and the
     * status in words, and the buttons that can act.
     * And the line of steps at `step`, of the steps `reached`; the step's
     * `words`; what the earlier values are (`history`, asked for as they show).
     * @param {{ line: number | null, step: number, ended: boolean, tested: string,
     *     status: string, rows: (ReturnType<typeof import("./view-text.js").shown>["rows"][number]
     *     & { at: number | null })[], reached: number, words: string,
     *     history: () => { name: string, values: { words: string, step: number }[] }[] }} drawn
     */
    draw({ line, step, ended, tested, status, rows, reached, words, history }) {
        this.#source.children[(this.#line ?? 0) - 1]?.removeAttribute("aria-current");
        this.#source.children[(line ?? 0) - 1]?.setAttribute("aria-current", "step");
        this.#line = line;
        this.#variables.replaceChildren(...rows.map(row));
        this.#tested.textContent = tested;
        this.#status.textContent = status;
        for (const act of ["step", "continue"]) this.#buttons[act].disabled = ended;
        this.#buttons.back.disabled = step <= 1;
        this.#slider.max = String(reached);
        this.#slider.value = String(step);
        this.#slider.setAttribute(
            "aria-valuetext",
            `step ${step} of ${reached}, ${line === null ? "the end" : `line ${line}`}`,
        );
        this.#where.textContent = `${step} of ${reached}`;
        this.#words.textContent = words;
        this.#history = history;
        this.#drawEarlier();
        this.#settle();
    }

    // The earlier values, where they show: for each variable, each value
    // given it with the step that gave it (the latest 20).
    #drawEarlier() {
        if (!this.#earlier.open) return;
        const items = this.#history().map(({ name, values }) => {
            const li = element("li", {}, element("span", { class: "name" }, `${name}:`));
            if (values.length > 20) li.append(` (${values.length - 20} before)`);
            values.slice(-20).forEach(({ words, step }, i) => {
                li.append(i === 0 ? " " : ", ", `${words} at `, stepButton(step));
            });
            return li;
        });
        this.#earlier.querySelector("ul").replaceChildren(...items);
    }

    // What the slider shows: the step, and how many have been reached.
    get slider() {
        return {
            value: Number(this.#slider.value),
            max: Number(this.#slider.max),
            text: this.#slider.getAttribute("aria-valuetext"),
        };
    }

    get words() {
        return this.#words.textContent;
    }

    // Once the elements have changed (or their room has): what is to be
    // at a glance brought into view within the source's list, the boxes'
    // rows and the page, and the sheet's height told to the page's style.
    // (Read after every change is made.) Unless `keep` is false, the
    // console is kept in view.
    #settle(keep = true) {
        if (this.#section.hidden) return;
        this.#fit();
        const narrow = this.#narrow;
        this.#sheet = this.#glance.offsetHeight;
        document.documentElement.style.setProperty("--sheet", narrow ? `${this.#sheet}px` : null);
        this.#follow();
        for (const boxes of this.#variables.querySelectorAll(".boxes")) {
            const marked = boxes.querySelector(".changed, .compared, .matched");
            if (marked instanceof HTMLElement) {
                within(boxes, marked, marked, "scrollLeft", "offsetLeft", "offsetWidth", "clientWidth");
            }
        }
        if (keep) this.#keepConsole();
    }

    // The line marked as about to run, and all the source, as shown.
    get current() {
        return this.#source.querySelector('[aria-current="step"]')?.textContent ?? null;
    }

    get source() {
        return [...this.#source.children].map((li) => li.textContent).join("\n") + "\n";
    }

    get status() {
        return this.#status.textContent;
    }

    // The source's list scrolled, within itself, to show the line marked
    // and two on either side of it, centred (its first lines where none
    // is marked: before the first step, at the end).
    #follow() {
        const items = this.#source.children;
        const at = (this.#line ?? 1) - 1;
        const [first, last] = [items[Math.max(0, at - 2)], items[Math.min(items.length - 1, at + 2)]];
        if (first instanceof HTMLElement && last instanceof HTMLElement) {
            within(this.#source, first, last, "scrollTop", "offsetTop", "offsetHeight", "clientHeight");
        }
    }

    // The source's list at least as tall as the line marked and two on
    // either side of it, and as any five lines around a line marked before,
    // at its width now: it grows as lines are marked, but never shrinks
    // while the view is open at one width (nothing moves back and forth).
    #fit() {
        const items = /** @type {HTMLElement[]} */ ([...this.#source.children]);
        if (this.#section.hidden || items.length === 0) return;
        const width = this.#source.clientWidth;
        if (width !== this.#width) [this.#width, this.#source.style.minHeight] = [width, ""];
        const at = Math.min(items.length, Math.max(1, this.#line ?? 1)) - 1;
        const [first, last] = [items[Math.max(0, at - 2)], items[Math.min(items.length - 1, at + 2)]];
        const list = getComputedStyle(this.#source);
        const edges = ["paddingTop", "paddingBottom", "borderTopWidth", "borderBottomWidth"];
        const span = last.offsetTop + last.offsetHeight - first.offsetTop;
        const [top, bottom] = [parseFloat(list.borderTopWidth), parseFloat(list.borderBottomWidth)];
        const bar = this.#source.offsetHeight - this.#source.clientHeight - top - bottom; // (a scroll bar's)
        const height = Math.ceil(span + bar + edges.reduce((sum, edge) => sum + parseFloat(list[edge]), 0));
        if (height > (parseFloat(this.#source.style.minHeight) || 0)) this.#source.style.minHeight = `${height}px`;
    }

    // The console scrolled to its end, and its last line and its field in
    // view (above the sheet, on a narrow screen), unless they show already.
    #keepConsole() {
        if (this.#section.hidden) return;
        const box = this.#console;
        if (box.scrollHeight - box.scrollTop - box.clientHeight > 1) box.scrollTop = box.scrollHeight;
        const last = box.querySelector("input") ?? box; // (the field is on the console's last line)
        const { top, bottom } = last.getBoundingClientRect();
        const above = this.#narrow ? this.#glance.getBoundingClientRect().top : window.innerHeight;
        if (bottom > above || top < (bottom - top) * 1.5) last.scrollIntoView({ block: "end" });
    }
}

// A checkbox `id` with its `label`, in a paragraph of its own; `changed`
// is told as it is ticked or not. (A press on it leaves the focus where it
// was, in the console's field.)
function checkbox(id, label, changed) {
    const box = element("input", { type: "checkbox", id });
    box.addEventListener("change", changed);
    const paragraph = element("p", { class: "ask" }, box, " ", element("label", { for: id }, label));
    for (const node of [box, paragraph.querySelector("label")]) {
        node.addEventListener("mousedown", (event) => event.preventDefault());
    }
    return paragraph;
}

// `list` scrolled along one axis so that its items from `first` to `last`
// are centred in it, where they do not show whole.
function within(list, first, last, scroll, offset, size, client) {
    const [start, end] = [first[offset], last[offset] + last[size]];
    if (start < list[scroll] || end > list[scroll] + list[client]) {
        list[scroll] = Math.max(0, (start + end) / 2 - list[client] / 2);
    }
}

// A variable's row: its name, and its value, or an array's boxes with
// their marks. A box shows its index, its value (a space as the mark that
// stands for one, which a screen reader is told is a space) and, for a
// char, its code.
function row({ name, text, changed, slots, of, at }) {
    const dd = element("dd");
    const when =
        at === null ? [] : [element("dd", { class: "when" }, stepButton(at, `${name} last changed at step ${at}`))];
    if (slots === undefined) {
        dd.textContent = text;
        if (changed) dd.className = "changed";
        return element("div", { class: "scalar" }, element("dt", {}, name), dd, ...when);
    }
    const boxes = element("ol", { class: "boxes", "aria-label": name });
    for (const slot of slots) {
        const value =
            slot.text === SPACE
                ? [element("span", { "aria-hidden": "true" }, SPACE), element("span", { class: "unseen" }, "space")]
                : [slot.text];
        const li = element(
            "li",
            {},
            element("span", { class: "index" }, String(slot.index)),
            element("span", { class: "value" }, ...value),
        );
        if (slot.code !== null && slot.code !== undefined)
            li.append(element("span", { class: "code" }, String(slot.code)));
        for (const mark of ["unset", "changed", "compared", "matched"]) if (slot[mark]) li.classList.add(mark);
        if (slot.title !== null) li.title = slot.title;
        boxes.append(li);
    }
    dd.append(boxes);
    if (of !== null) dd.append(element("span", { class: "room" }, ` of ${of}`));
    return element("div", { class: "array" }, element("dt", {}, name), dd, ...when);
}

// A button that takes the view to `step` (`label`, what it says to a
// screen reader, where the step alone would not say enough).
function stepButton(step, label = null) {
    const button = element("button", { type: "button", class: "to-step", "data-step": String(step) }, `step ${step}`);
    if (label !== null) button.setAttribute("aria-label", label);
    return button;
}
