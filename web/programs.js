// The four programs: what each does, and each compiled once. The one that
// the page opens on is fetched and compiled first, before the terminal's
// own code has loaded; the others right after it, so that every program
// is at hand offline once the page has opened.
//
// Relies on: the programs in programs/NAME.wasm beside the page.

export const PROGRAMS = {
    findkey: "asks for a count, reads that many integers and reports where 45 first occurs",
    spaceamp: "reads a line, echoes it, and prints it again with every space replaced by &",
    evenloop: "prints the even numbers of 2..9 with one loop that skips odd values and one that stops at the first",
    charsum: "adds 2 to the code of the letter a and prints the sum",
};

// The program that the address names (page#spaceamp), or findkey.
export const first = location.hash.slice(1) in PROGRAMS ? location.hash.slice(1) : "findkey";

async function compile(name) {
    const response = await fetch(`programs/${name}.wasm`);
    if (!response.ok) throw new Error(`programs/${name}.wasm: ${response.status} ${response.statusText}`);
    return WebAssembly.compile(await response.arrayBuffer());
}

const compiled = { [first]: compile(first) };
compiled[first].finally(() => {
    for (const name of Object.keys(PROGRAMS)) compiled[name] ??= compile(name);
});

// The compiled program; a promise.
export function program(name) {
    compiled[name] ??= compile(name);
    return compiled[name];
}
