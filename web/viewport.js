// While an on-screen keyboard covers part of the window, the console is
// made to fit the part that shows: the page's style takes its height from
// --visible, and what shows begins --visible-top below the top of the
// window (both in the page's pixels: a pinch zoom covers nothing);
// data-keyboard on the root says that the window is covered.
//
// Relies on: the platform's visualViewport, where there is one; style.css.

const measure = () => {
    const viewport = window.visualViewport;
    const shown = viewport.height * viewport.scale;
    const covered = shown < window.innerHeight - 1;
    const root = document.documentElement.style;
    root.setProperty("--visible", covered ? `${shown}px` : null);
    root.setProperty("--visible-top", covered ? `${viewport.offsetTop}px` : null);
    document.documentElement.toggleAttribute("data-keyboard", covered);
};
window.visualViewport?.addEventListener("resize", measure);
window.visualViewport?.addEventListener("scroll", measure);
