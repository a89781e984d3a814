// The JavaScript's lint: ESLint's recommended rules, over the page's
// modules, which run in a browser (programs.js and the service worker as
// the build fills them in, too), and the tests and benches, which run in
// Node.js and hand functions to the browser that they drive. The files are
// listed in web/CMakeLists.txt (web.lint, which passes them with
// --no-ignore: the filled ones are in the build's folder).
//
// Relies on: @eslint/js and globals, from package-lock.json (the web
// preset installs them into build/web/npm, and its test finds them there
// through NODE_PATH).
const js = require("@eslint/js");
const globals = require("globals");

module.exports = [
    { ignores: ["build/", "**/*.in"] },
    js.configs.recommended,
    { files: ["web/**/*.js", "**/generated/programs.js"], languageOptions: { globals: globals.browser } },
    { files: ["**/sw.js"], languageOptions: { globals: globals.serviceworker } },
    { files: ["**/*.mjs"], languageOptions: { globals: { ...globals.node, ...globals.browser } } },
    { files: ["**/*.cjs"], languageOptions: { sourceType: "commonjs", globals: globals.node } },
];
