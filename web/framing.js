// Whether the page is shown in a frame of a page of another origin, where
// it must act on nothing: a site could frame it unseen over a decoy, and
// have a person's click save or copy what the site wrote into its
// address (clickjacking). A <meta> policy cannot forbid framing (only a
// header can); so the page asks. A frame of its own origin, as its tests
// and embed.html's holder use, is the page's own.
//
//   if (framedElsewhere()) ...  // show a link to the page in a tab of its own
//
// Relies on: the platform's window.parent, whose location another origin
// does not let the page read.

export function framedElsewhere() {
    try {
        for (let frame = /** @type {Window} */ (window); frame !== window.top; frame = frame.parent) {
            if (frame.parent.location.origin !== location.origin) return true;
        }
        return false;
    } catch {
        return true; // (another origin's location may not even be read)
    }
}
