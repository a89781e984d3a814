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
const module = await WebAssembly.compile(await readFile(program));
const instance = await WebAssembly.instantiate(module, wasi.getImportObject());
process.exitCode = wasi.start(instance);
