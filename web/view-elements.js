// The view's elements, and nothing but drawing them: a section after the
// element it is given, with the step buttons (and the keys that press
// them), Ask me first and its question, the verdict, the status, a polite
// live region of its own, the source's lines with the one about to run
// marked, what the variables hold, and the last test. It draws what it is
// given, in words and marks (view-text.js makes them), and tells its owner
// (view.js) what a person pressed.
//
//   const drawn = new ViewElements(after, { act: (name) => ..., answer: (text) => ... });
//   drawn.open(lines);  drawn.draw({ line, rows, tested, status, step, ended });
//   drawn.ask("What will count hold after line 8?");  drawn.say(words);
//
// Relies on: the DOM; view.css for how it looks.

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

const element = (tag, attributes = {}, ...children) => {
    const node = document.createElement(tag);
    for (const [name, value] of Object.entries(attributes)) node.setAttribute(name, value);
    node.append(...children);
    return node;
};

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
    #act;

    /**
     * @param {Element} after
     * @param {{ act: (name: string) => void, answer: (text: string) => void }} told
     */
    constructor(after, told) {
        this.#act = told.act;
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
            button.addEventListener("click", () => told.act(act));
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
            told.answer(this.#answer.value);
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
        this.#section.addEventListener("keydown", (event) => this.key(event));
    }

    // A key pressed in the view, or given to it from the console: a step
    // key presses its button's act (and goes no further).
    key(event) {
        if (this.#section.hidden || event.altKey || event.metaKey) return;
        const action = ACTIONS.find(({ matches }) => matches(event));
        if (!action) return;
        event.preventDefault();
        this.#act(action.act);
    }

    // Shown, with the source's `lines`, and no question or verdict.
    open(lines) {
        this.#question.hidden = true;
        this.#verdict.textContent = "";
        this.#source.replaceChildren(...lines.map((line) => element("li", {}, line)));
        this.#section.hidden = false;
    }

    close() {
        this.#section.hidden = true;
    }

    // Whether Ask me first is ticked.
    get asking() {
        return this.#asking.checked;
    }

    // The question `words` is asked, its answer's field empty and focused;
    // null: no question shows.
    ask(words) {
        this.#question.hidden = words === null;
        if (words === null) return;
        this.#questionLabel.textContent = words;
        this.#answer.value = "";
        this.#verdict.textContent = "";
        this.#answer.focus();
    }

    set verdict(words) {
        this.#verdict.textContent = words;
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
     * @param {{ line: number | null, step: number, ended: boolean, tested: string,
     *     status: string, rows: ReturnType<typeof import("./view-text.js").shown>["rows"] }} drawn
     */
    draw({ line, step, ended, tested, status, rows }) {
        for (const [i, li] of [...this.#source.children].entries()) {
            if (i + 1 === line) li.setAttribute("aria-current", "step");
            else li.removeAttribute("aria-current");
        }
        this.#variables.replaceChildren(...rows.map(row));
        this.#tested.textContent = tested;
        this.#status.textContent = status;
        for (const act of ["step", "continue"]) this.#buttons[act].disabled = ended;
        this.#buttons.back.disabled = step <= 1;
        // (Read after every change is made: the page is laid out once.)
        const current = this.#source.children[(line ?? 0) - 1];
        if (current instanceof HTMLElement) this.#follow(current);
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

    // The source's list scrolled, within itself, to show `item`.
    #follow(item) {
        const list = this.#source;
        const [top, bottom] = [item.offsetTop, item.offsetTop + item.offsetHeight];
        if (top < list.scrollTop || bottom > list.scrollTop + list.clientHeight) {
            list.scrollTop = Math.max(0, top - list.clientHeight / 3);
        }
    }
}

// A variable's row: its name, and its value, or an array's boxes with
// their marks.
function row({ name, text, changed, slots, of }) {
    const dd = element("dd");
    if (slots === undefined) {
        dd.textContent = text;
        if (changed) dd.className = "changed";
    } else {
        const boxes = element("ol", { class: "boxes", "aria-label": name });
        for (const slot of slots) {
            const li = element("li", {}, slot.text);
            for (const mark of ["unset", "changed", "compared", "matched"]) if (slot[mark]) li.classList.add(mark);
            if (slot.title !== null) li.title = slot.title;
            boxes.append(li);
        }
        dd.append(boxes);
        if (of !== null) dd.append(element("span", { class: "room" }, ` of ${of}`));
    }
    return element("div", {}, element("dt", {}, name), dd);
}
