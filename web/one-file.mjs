// Builds dialogues.html, the whole page in one file, which runs from a
// disk (file://), mailed or put in a course's file area: the page's
// scripts in one module, with the programs, the textbook programs and
// their sources in it (in place of files.js, which fetches them), its
// style sheets in one <style>, its icon as a data: address; no manifest,
// no service worker (offline.js is left out: the file is at hand offline
// as it is) and no Copy embed code (no embed.html is beside it). Its
// Content-Security-Policy is the page's, but that its script and its
// style are allowed by their SHA-256 hashes and nothing is fetched: no
// other file, no other origin.
//
//   node web/one-file.mjs ESBUILD_FOLDER PROGRAMS_JS PAGE_FOLDER OUTPUT
//
// Relies on: esbuild in ESBUILD_FOLDER; the programs.js that the build
// made from programs.js.in; the page that the build made in PAGE_FOLDER
// (its index.html, style sheets, icon and programs).
import { createHash } from "node:crypto";
import { readFile, readdir, writeFile } from "node:fs/promises";
import { createRequire } from "node:module";
import path from "node:path";
import { fileURLToPath } from "node:url";

const [esbuildFolder, programs, page, output] = process.argv.slice(2);
const { build } = createRequire(import.meta.url)(path.resolve(esbuildFolder));
const here = path.dirname(fileURLToPath(import.meta.url));

// The files that the page's code asks for (files.js): the programs, and
// the textbook programs with their sources.
const TYPES = { ".wasm": "application/wasm", ".c": "text/plain; charset=utf-8" };
const kept = {};
for (const folder of ["programs", "programs/textbook"]) {
    for (const name of (await readdir(path.join(page, folder))).sort()) {
        const type = TYPES[path.extname(name)];
        if (type)
            kept[`${folder}/${name}`] = [type, (await readFile(path.join(page, folder, name))).toString("base64")];
    }
}
const FILES = `// The files that the page's code asks for, held here (base64).
const FILES = ${JSON.stringify(kept)};
export async function file(name) {
    if (!Object.hasOwn(FILES, name)) return new Response(null, { status: 404, statusText: "Not Found" });
    const [type, base64] = FILES[name];
    const bytes = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
    return new Response(bytes, { headers: { "Content-Type": type } });
}
// (Its rules are in the page's <style> already.)
export const styleSheet = () => Promise.resolve();
`;
const modules = {
    "./files.js": FILES,
    // (No site can frame a page on a disk.)
    "./framing.js": "export const framedElsewhere = () => false;\n",
    "./offline.js": "",
    "./programs.js": await readFile(programs, "utf8"),
    // (All of the page is in the one file: nothing is loaded after it.)
    "./scripts.json": "export default { afterPrompt: [] };\n",
};
const oneFile = {
    name: "one-file",
    setup(on) {
        on.onResolve(
            { filter: /^\.\/(files\.js|framing\.js|offline\.js|programs\.js|scripts\.json)$/ },
            ({ path: name }) => ({
                path: name,
                namespace: "one-file",
            }),
        );
        on.onLoad({ filter: /.*/, namespace: "one-file" }, ({ path: name }) => ({
            contents: modules[name],
            resolveDir: here,
            loader: "js",
        }));
    },
};
// The page's three scripts, in the order in which it runs them, and all
// that they load later, in one module.
const { outputFiles } = await build({
    stdin: { contents: 'import "./programs.js";\nimport "./picker.js";\nimport "./main.js";\n', resolveDir: here },
    bundle: true,
    format: "esm",
    minify: true,
    legalComments: "none",
    write: false,
    plugins: [oneFile],
    logLevel: "warning",
});
const script = outputFiles[0].text.trimEnd();
const style = [
    await readFile(path.join(page, "style.css"), "utf8"),
    await readFile(path.join(page, "view.css"), "utf8"),
].join("\n");
// What would end the element early, or start a comment in a script.
if (/<\/script|<!--/i.test(script) || /<\/style/i.test(style)) {
    throw new Error("one-file.mjs: a script or style holds what would end its element");
}
const hash = (text) => `'sha256-${createHash("sha256").update(text).digest("base64")}'`;
const policy = [
    "default-src 'none'",
    `script-src ${hash(script)} 'wasm-unsafe-eval'`,
    `style-src ${hash(style)}`,
    "img-src data:",
    "object-src 'none'",
    "base-uri 'none'",
    "form-action 'none'",
].join("; ");
const icon = `data:image/svg+xml;base64,${(await readFile(path.join(page, "icon.svg"))).toString("base64")}`;

// index.html, each of its parts that names another file replaced; a part
// not found is an error, not a page that fetches.
let html = await readFile(path.join(page, "index.html"), "utf8");
const replace = (pattern, by) => {
    if (!pattern.test(html)) throw new Error(`one-file.mjs: index.html has no ${pattern}`);
    html = html.replace(pattern, () => by);
};
replace(
    /<!-- The page's own files alone[^]*?-->\n/,
    "<!-- Nothing from any file or origin but this file's own script, style and\n     programs: what an address's fragment holds is only ever input. -->\n",
);
replace(
    /<meta http-equiv="Content-Security-Policy" content="[^"]*">/,
    `<meta http-equiv="Content-Security-Policy" content="${policy}">`,
);
replace(/<!-- The page's files are in a folder[^]*?-->\n/, "");
replace(
    /<link rel="icon" href="@folder@\/icon.svg" type="image\/svg\+xml">/,
    `<link rel="icon" href="${icon}" type="image/svg+xml">`,
);
replace(/<link rel="apple-touch-icon"[^>]*>\n/, "");
replace(/<link rel="manifest"[^>]*>\n/, "");
replace(/<link rel="preload"[^>]*>\n/, "");
replace(/<link rel="stylesheet" href="@folder@\/style.css">/, `<style>${style}</style>`);
// (A frame of a page on a disk is never sandboxed by a site.)
replace(/<!-- Where the page's modules cannot be fetched[^]*?-->\n<script type="module">[^]*?<\/script>\n/, "");
replace(
    /<!-- programs.js on its own[^]*?-->\n<script type="module" src="@folder@\/programs.js" async><\/script>\n<script type="module" src="@folder@\/picker.js"><\/script>\n<script type="module" src="@folder@\/main.js"><\/script>/,
    `<script type="module">${script}</script>`,
);
replace(/<button type="button" id="embed-code">[^<]*<\/button>\n/, "");
replace(/<p class="keys" id="embed-help">[^]*?<\/p>\n/, "");
if (/\b(src|href)="(?!data:|#|\.\/")/.test(html.replace(/<script[^]*?<\/script>|<style>[^]*?<\/style>/g, ""))) {
    throw new Error("one-file.mjs: dialogues.html still names a file");
}
await writeFile(output, html);
