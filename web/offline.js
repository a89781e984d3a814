// Once the page has loaded, its files are kept for offline use, where the
// browser allows (a secure page: https, or this machine); the page works
// without.
//
// Relies on: sw.js, which keeps them.

const keep = () => navigator.serviceWorker?.register("sw.js").catch(() => {});
if (document.readyState === "complete") keep();
else window.addEventListener("load", keep);
