// Text that reaches the terminal with no key pressed for it: a word that a
// phone's keyboard inserts (a suggestion, an autocorrection), voice typing
// and dictation, the emoji and symbol pads. In its screen-reader mode the
// terminal leaves such insertions in its textarea, for the screen reader,
// and sends nothing; this hands them on. Keys, compositions and pastes stay
// the terminal's own, so that no text is sent twice.
//
// Relies on: the order of the browser's events for the terminal's
// textarea: a key's keydown comes before the input event that it makes,
// and its keyup after; the text of a composition is sent by the terminal
// when the composition ends, and an insertion that ends a composition
// comes with it or in the same task.

// Calls `insert(text)` for each insertion into `textarea` that the
// terminal does not send itself.
export function onInsertedText(textarea, insert) {
    let keyDown = false; // the terminal takes what this key types
    let composing = false; // or what this composition makes
    const on = (type, handler) => textarea.addEventListener(type, handler, true);
    on("keydown", () => (keyDown = true));
    on("keyup", () => (keyDown = false));
    on("blur", () => (keyDown = false));
    on("compositionstart", () => (composing = true));
    on("compositionend", () => setTimeout(() => (composing = false)));
    on("input", (event) => {
        if (event.inputType !== "insertText" || !event.data || event.isComposing || keyDown || composing) return;
        insert(event.data);
        textarea.value = ""; // as the terminal does at Enter: what was sent is not kept
    });
}
