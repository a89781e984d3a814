// While an on-screen keyboard covers part of the window, the console is
// made to fit the part that shows: the page's style takes its height from
// --visible, and data-keyboard on the root says that it is covered (in
// the page's pixels: a pinch zoom covers nothing).
//
// Relies on: the platform's visualViewport, where there is one; style.css.

window.visualViewport?.addEventListener("resize", () => {
    const viewport = window.visualViewport;
    const shown = viewport.height * viewport.scale;
    const covered = shown < window.innerHeight - 1;
    document.documentElement.style.setProperty("--visible", covered ? `${shown}px` : null);
    document.documentElement.toggleAttribute("data-keyboard", covered);
});
