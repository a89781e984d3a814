// Runs a WebAssembly program built for WASI (preview 1) under Node.js,
// with this process's standard streams and arguments and an empty
// environment; its exit status becomes this process's.
//
//   node --no-warnings run.mjs PROGRAM.wasm [ARGUMENT...]
//
// (--no-warnings keeps Node's note that WASI is experimental off standard
// error.) The program sees no files but its standard streams.
import { readFile } from "node:fs/promises";
import process from "node:process";
import { WASI } from "node:wasi";

const [program, ...args] = process.argv.slice(2);
if (program === undefined) {
    process.stderr.write("usage: node --no-warnings run.mjs PROGRAM.wasm [ARGUMENT...]\n");
    process.exit(2);
}
const wasi = new WASI({ version: "preview1", args: [program, ...args], env: {}, returnOnExit: true });
const imports = wasi.getImportObject();

// Node.js 20's WASI keeps the program's memory as it was when the program
// started: once the memory has grown a few times (a line of 16 MiB does
// it), its calls use memory that is no longer the program's, and Node.js
// crashes. Each call is handed the memory as it is now.
let memory;
const setMemory = Object.getOwnPropertySymbols(wasi).find((symbol) => symbol.description === "kSetMemory");
if (setMemory !== undefined) {
    const calls = imports.wasi_snapshot_preview1;
    for (const [name, call] of Object.entries(calls)) {
        calls[name] = (...values) => {
            wasi[setMemory](memory);
            return call(...values);
        };
    }
}

const module = await WebAssembly.compile(await readFile(program));
const instance = await WebAssembly.instantiate(module, imports);
memory = instance.exports.memory;
process.exitCode = wasi.start(instance);
