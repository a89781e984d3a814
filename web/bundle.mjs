// Builds the page's scripts with esbuild: each script that the page runs
// or loads, with the modules it imports put into it, without comments
// (minified), and a source map beside it that holds the modules as they
// are here, so that a browser's tools show them. index.html runs
// programs.js, picker.js and main.js; main.js takes the other two from
// the page as they are, and loads link.js, file-input.js, exchange.js
// and saving.js only once the first prompt shows (session.js and
// main.js ask for them), embedding.js when Copy embed code is pressed,
// and view.js (with tracer.js in it) when its button is pressed. So the first prompt needs three scripts, which the
// page asks for at once.
//
//   node web/bundle.mjs ESBUILD_FOLDER PROGRAMS_JS PAGE_FOLDER
//
// Relies on: esbuild in ESBUILD_FOLDER (node_modules/esbuild); the
// programs.js that the build made from programs.js.in.
import { readFile } from "node:fs/promises";
import { createRequire } from "node:module";
import path from "node:path";
import { fileURLToPath } from "node:url";

const [esbuildFolder, programs, page] = process.argv.slice(2);
const { build } = createRequire(import.meta.url)(path.resolve(esbuildFolder));
const here = path.dirname(fileURLToPath(import.meta.url));

// The scripts that are loaded on their own: none of them is put into another.
const LATER = ["./link.js", "./file-input.js", "./exchange.js", "./saving.js", "./embedding.js", "./view.js"];
const OWN = ["./picker.js", "./programs.js", ...LATER];

const common = {
    bundle: true,
    format: "esm",
    minify: true,
    sourcemap: true,
    sourcesContent: true,
    absWorkingDir: here,
    outdir: path.resolve(page),
    logLevel: "warning",
    legalComments: "none",
};
await build({ ...common, entryPoints: ["main.js"], external: OWN });
await build({ ...common, entryPoints: ["picker.js", ...LATER], external: OWN });
// (Made by the build, it imports the modules here as if it were here.)
await build({
    ...common,
    external: OWN,
    stdin: { contents: await readFile(programs, "utf8"), resolveDir: here, sourcefile: "programs.js" },
    outfile: path.join(path.resolve(page), "programs.js"),
    outdir: undefined,
});
