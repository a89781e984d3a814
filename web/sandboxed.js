// A classic script, not a module, that says why the page does not start
// where its modules cannot run: in a frame sandboxed with allow-scripts
// but without allow-same-origin, the page has no origin of its own, so
// the browser fetches its modules as another site's and refuses them,
// and the status would say "Loading…" for ever. (Loaded with defer, it
// runs once the page is parsed, before the page's own modules.)
//
// Relies on: the page's #status; nothing else, and no module.
if (self.origin === "null") {
    document.getElementById("status").textContent =
        "The page cannot run in this frame: its sandbox attribute needs allow-same-origin as well as " +
        "allow-scripts, for the page to load its own scripts.";
}
