// The four programs, each compiled once. The one that the page opens on
// is fetched and compiled first, as soon as this module has come
// (index.html runs it on its own, before the page's other modules, and
// asks for findkey's program ahead of any script); the others once the
// page has opened, so that every program is at hand offline.
//
// Relies on: the programs in programs/NAME.wasm beside the page.

export const PROGRAMS = ["findkey", "spaceamp", "evenloop", "charsum"];

// The program that the address names (page#spaceamp), or findkey.
export const named = () => PROGRAMS.find((name) => location.hash === `#${name}`) ?? "findkey";

// The one that the page opened on.
export const first = named();

async function compile(name) {
    const response = await fetch(`programs/${name}.wasm`);
    if (!response.ok) throw new Error(`programs/${name}.wasm: ${response.status} ${response.statusText}`);
    return WebAssembly.compile(await response.arrayBuffer());
}

const compiled = {};

// The compiled program; a promise. One that could not be loaded (the
// network was down, say) is asked for again the next time.
export function program(name) {
    if (!compiled[name]) {
        const compiling = compile(name);
        compiled[name] = compiling;
        compiling.catch(() => delete compiled[name]);
    }
    return compiled[name];
}

// Loaded ahead, whether or not they are picked, once the page has loaded
// and the first one is in, and a little after (by when the first prompt
// is drawn), so that they take nothing from it; a failure here is told
// only to whoever picks the program.
const loaded = new Promise((resolve) => (document.readyState === "complete" ? resolve()
    : window.addEventListener("load", resolve, { once: true })));
Promise.all([program(first).catch(() => {}), loaded]).then(() => setTimeout(() => {
    for (const name of PROGRAMS) program(name).catch(() => {});
}, 100));
