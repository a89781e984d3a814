// The four programs, each compiled once. The one that the page opens on
// is fetched and compiled first, while the terminal's own code is still
// loading (index.html loads this module on its own); the others right
// after it, so that every program is at hand offline once the page has
// opened.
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

// Loaded ahead, whether or not they are picked; a failure here is told
// only to whoever picks the program.
program(first).catch(() => {}).then(() => {
    for (const name of PROGRAMS) program(name);
});
