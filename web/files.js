// The files that the page's code asks for as it runs, beside the page's
// scripts, in the folder of their build: a program, a textbook program
// and its source, and the view's style sheet.
// (The page in one file, dialogues.html, holds them in itself: the build
// puts a module of its own in this one's place, web/one-file.mjs.)
//
//   const response = await file("programs/findkey.wasm");  // a Response
//   await styleSheet("view.css");  // once the page has its rules
//
// Relies on: nothing but the platform's fetch.

// The address of `name` in the folder of the script that asks (this
// module is put into each script that uses it).
const beside = (name) => new URL(name, import.meta.url).href;

// The file `name` as a Response (its status says whether it was found).
/** @type {(name: string) => Promise<Response>} */
export const file = (name) => fetch(beside(name));

// The style sheet `name`, added to the page once, as a link; settles once
// its rules apply, and fails if it cannot be loaded (and is then asked
// for again at the next call).
const sheets = {};
/** @type {(name: string) => Promise<unknown>} */
export const styleSheet = (name) =>
    (sheets[name] ??= new Promise((resolve, reject) => {
        const link = document.createElement("link");
        link.rel = "stylesheet";
        link.href = beside(name);
        link.addEventListener("load", resolve);
        link.addEventListener("error", () => {
            delete sheets[name];
            link.remove();
            reject(new Error(`${name} could not be loaded`));
        });
        document.head.append(link);
    }));
