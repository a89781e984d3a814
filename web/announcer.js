// What a screen reader is told of the console: the program's words and
// the page's status, in order, each frame's once, in a live region of
// their own; not the echo of what was typed (the keys were said as they
// were typed), nor the line between two runs (the status says how a run
// ended). And the field's description: the prompt, the last line with
// text of what the program wrote.
//
// Relies on: the live region and the element that describes the field,
// which it is given; the transcript, for what each frame draws.

// Announcements kept in the region (the older are said already), and the
// most of one: the end of what a flood of output brings in a frame.
const ANNOUNCED = 10;
const SAID = 4096;
// The most of the last line that describes the field: the prompt.
const PROMPT = 200;

export class Announcer {
    #region;
    #prompt; // the element that describes the field
    #field;
    #request; // asks for a frame, in which say() is called
    #output = ""; // the end of the run's output, for its last line with text
    #unsaid = ""; // to be announced once the frame is drawn
    #lastSaid = "";

    constructor(region, prompt, field, request) {
        this.#region = region;
        this.#prompt = prompt;
        this.#field = field;
        this.#request = request;
    }

    // A run starts: its prompt is yet to come.
    begin() {
        this.#output = "";
        this.#prompt.textContent = "";
    }

    // Has a screen reader say `words`, with nothing around them, after all
    // that was given before: what one frame brings is said as one
    // announcement, so that its parts keep their order.
    announce(words) {
        if (words.trim() === "") return;
        this.#unsaid += (this.#unsaid === "" || this.#unsaid.endsWith("\n") ? "" : "\n") + words;
        this.#request();
    }

    // What a frame drew, [kind, text] in order: the program's words and
    // the notes are said; what was typed ends the line it was typed on.
    drawn(pieces) {
        if (pieces.length === 0) return;
        let words = "";
        for (const [kind, text] of pieces) {
            const program = kind === "output" || kind === "error";
            this.#output = (this.#output + (program ? text : "\n")).slice(-2 * PROMPT);
            if (program || kind === "note") words += text;
        }
        this.announce(words);
        this.describe();
    }

    // Says what was given since the last frame.
    say() {
        if (this.#unsaid === "") return;
        // A screen reader (Orca) drops an announcement that is the same as
        // the last one, as it takes it for the same told twice: a prompt
        // asked again differs from the one before by a no-break space at
        // its end, which is not heard.
        const words = this.#unsaid === this.#lastSaid ? `${this.#unsaid}\u00a0` : this.#unsaid;
        this.#lastSaid = words;
        this.#unsaid = "";
        const said = document.createElement("p");
        said.textContent = words.length <= SAID ? words : `…${words.slice(-SAID)}`;
        this.#region.append(said);
        if (this.#region.childElementCount > ANNOUNCED) this.#region.firstElementChild.remove();
    }

    // The field's description is the prompt. It changes only while the
    // field has not the focus: a screen reader says a change of the
    // focused field's description, and the prompt has been said already,
    // as it came.
    describe() {
        if (document.activeElement === this.#field) return;
        const prompt =
            this.#output
                .split("\n")
                .filter((line) => line.trim() !== "")
                .at(-1) ?? "";
        if (this.#prompt.textContent !== prompt) this.#prompt.textContent = prompt;
    }
}
