// A script put into the page itself, that says why the page does not
// start where its modules cannot be fetched: in a frame sandboxed with
// allow-scripts but without allow-same-origin, the page has no origin of
// its own, so the browser fetches its modules as another site's and
// refuses them, and the status would say "Loading…" for ever. Being in
// the page, it needs no fetch; a module, it waits for the page to be
// parsed and holds nothing up. (The page's policy allows it by its hash:
// to a page with no origin, 'self' names nothing. The build drops these
// comments as it puts it in.)
//
// Relies on: the page's #status; nothing else.
if (self.origin === "null") {
    document.getElementById("status").textContent =
        "The page cannot run in this frame: its sandbox attribute needs allow-same-origin as well as " +
        "allow-scripts, for the page to load its own scripts.";
}
