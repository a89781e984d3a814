// Builds the page's scripts with esbuild: each script that the page runs
// or loads, with the modules it imports put into it, without comments
// (minified), and a source map beside it that holds the modules as they
// are here, so that a browser's tools show them. The scripts are listed
// once, in scripts.json, which the build (web/CMakeLists.txt) and
// main.js read too: `first`, those that index.html runs (programs.js,
// picker.js, main.js: the first prompt needs these three, which the page
// asks for at once); `afterPrompt`, those that main.js loads once the
// first prompt shows; `whenAsked`, those loaded only when a button or a
// link asks (embedding.js; view.js, with tracer.js in it; scorm.js, with
// zip.js in it; exercise-maker.js, with exercise-sharing.js in it, as a
// teacher opens the view's maker; course-api.js, as an exercise opens).
// No script is put into another.
//
//   node web/bundle.mjs ESBUILD_FOLDER PROGRAMS_JS PAGE_FOLDER
//
// Relies on: esbuild in ESBUILD_FOLDER (node_modules/esbuild); the
// programs.js that the build made from programs.js.in; scripts.json.
import { readFile } from "node:fs/promises";
import { createRequire } from "node:module";
import path from "node:path";
import { fileURLToPath } from "node:url";

const [esbuildFolder, programs, page] = process.argv.slice(2);
const { build } = createRequire(import.meta.url)(path.resolve(esbuildFolder));
const here = path.dirname(fileURLToPath(import.meta.url));

const scripts = JSON.parse(await readFile(path.join(here, "scripts.json"), "utf8"));
const all = [...scripts.first, ...scripts.afterPrompt, ...scripts.whenAsked];
// Each script is left out of the others (main.js, which none imports, too).
const OWN = all.map((name) => `./${name}`);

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
// (programs.js is made from programs.js.in, below.)
await build({ ...common, entryPoints: all.filter((name) => name !== "programs.js"), external: OWN });
// (Made by the build, it imports the modules here as if it were here.)
await build({
    ...common,
    external: OWN,
    stdin: { contents: await readFile(programs, "utf8"), resolveDir: here, sourcefile: "programs.js" },
    outfile: path.join(path.resolve(page), "programs.js"),
    outdir: undefined,
});
