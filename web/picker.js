// The programs' buttons and the line that describes the program picked.
// The program that the address names is described as soon as the page is
// read; one picked before the page's code has loaded goes into the
// address, and starts once it has.
//
// Relies on: index.html's buttons (data-program, data-about) and #about,
// which the build makes from programs.json; fragment.js to read the address.
import { named } from "./fragment.js";

export const buttons = [...document.querySelectorAll("button[data-program]")].map(
    (button) => /** @type {HTMLButtonElement} */ (button),
);
export const names = buttons.map((button) => button.dataset.program);

// Describes `name` under the buttons.
function describe(name) {
    const button = buttons.find((b) => b.dataset.program === name);
    if (button) document.getElementById("about").textContent = `${name} ${button.dataset.about}.`;
}

// `name` is the program that the console shows: its button is pressed,
// and it is described.
export function picked(name) {
    for (const button of buttons) button.setAttribute("aria-pressed", String(button.dataset.program === name));
    describe(name);
}

describe(named(location.hash));
for (const button of buttons) {
    button.addEventListener("click", () => {
        if (document.body.dataset.state !== "loading") return;
        history.replaceState(null, "", `#${button.dataset.program}`);
        describe(button.dataset.program);
    });
}
