// The browsers that the page's tests drive, behind one small interface, so
// that the same table of dialogues runs in each: Chromium and Firefox
// through puppeteer-core, WebKit (WebKitGTK's MiniBrowser, the engine of
// Safari) through its WebDriver, under a virtual display that this starts
// and stops. What an engine cannot be made to do is named in `CANNOT`,
// with the reason, for the tests to skip that step and say why.
//
// Relies on: puppeteer-core in the given node_modules; for WebKit,
// WebKitWebDriver, Xvfb and the MiniBrowser of webkit2gtk-driver.
import { spawn } from "node:child_process";
import { mkdtemp, readFile, readdir, rm, writeFile } from "node:fs/promises";
import { createRequire } from "node:module";
import { tmpdir } from "node:os";
import path from "node:path";
import { pathToFileURL } from "node:url";

import { FRAME } from "./serve.mjs";

const TIMEOUT = 20_000; // for anything the page should do at once

// Chromium as root, and with nothing of its own to fetch: this machine's
// network is closed, and the page must need none. (Lighthouse's audits and
// the benches start Chromium with these too.)
export const CHROMIUM_ARGS = [
    "--no-sandbox",
    "--disable-gpu",
    "--disable-background-networking",
    "--disable-component-update",
    "--disable-sync",
    "--no-first-run",
];

// What each engine cannot be made to do here, and why.
export const CANNOT = {
    chromium: {},
    firefox: {
        touch: "Firefox emulates no touch screen: the page is tested at a phone's width with a mouse",
        composition: "Firefox has no protocol call that composes text as an input method does",
        paste: "Firefox gives a scripted paste event no clipboard data",
        installability: "only Chromium reports why a page cannot be installed",
        accessibility: "only Chromium's protocol gives the accessibility tree here",
        update:
            "in Firefox driven here, a new build's worker stays waiting for as long as the tab that showed " +
            "the old build is open, whatever it shows next, and the driver keeps one tab",
    },
    webkit: {
        touch: "WebKitGTK emulates no touch screen: the page is tested at a phone's width with a mouse",
        composition: "WebKit's WebDriver has no call that composes text as an input method does",
        lines:
            "WebKit's WebDriver has no call that inserts text as a keyboard's suggestion does, and the scripted " +
            "insertion that stands for it turns newlines into spaces before the page is told of it",
        installability: "only Chromium reports why a page cannot be installed",
        accessibility: "only Chromium's protocol gives the accessibility tree here",
        requests: "WebDriver does not tell the requests that a page makes",
        frameFocus:
            "WebKit's WebDriver focuses a frame as it switches into it (a blank page's frame too), as a person's " +
            "click there would",
        console: "WebDriver does not pass on the console of a page",
    },
};

// The resident memory of the process `root` and of all that descend from
// it, in bytes, as Linux's /proc tells it (0 where there is no /proc): what
// a phone feels, where a page's JavaScript heap is only a part.
export async function residentMemory(root) {
    const parents = new Map();
    const sizes = new Map();
    for (const pid of (await readdir("/proc").catch(() => [])).filter((name) => /^\d+$/.test(name))) {
        const status = await readFile(`/proc/${pid}/status`, "utf8").catch(() => "");
        const parent = status.match(/^PPid:\s+(\d+)/m);
        if (parent) parents.set(Number(pid), Number(parent[1]));
        sizes.set(Number(pid), Number(status.match(/^VmRSS:\s+(\d+) kB/m)?.[1] ?? 0) * 1024);
    }
    const within = (pid) => pid === root || (parents.has(pid) && pid !== 0 && within(parents.get(pid)));
    let sum = 0;
    for (const [pid, size] of sizes) if (within(pid)) sum += size;
    return sum;
}

// Asks `check` again and again, 20 ms apart, until it gives something but
// undefined (one that throws has not yet), and gives that; after TIMEOUT,
// throws an Error in the words of `failed(the last error thrown, or null)`.
async function poll(check, failed) {
    for (const until = Date.now() + TIMEOUT; ; await new Promise((resolve) => setTimeout(resolve, 20))) {
        let error = null;
        try {
            const got = await check();
            if (got !== undefined) return got;
        } catch (thrown) {
            error = thrown;
        }
        if (Date.now() > until) throw new Error(failed(error));
    }
}

// Brings the element that `selector` names into view where something else
// covers its centre (a bar fixed along the bottom of the window, say):
// scrolled to the middle of the window, as a person scrolls what they
// mean to press clear of what covers it. Gives null once it is the
// element that a press at its centre reaches, or what covers it. (A
// driver presses at the centre of the part in view, wherever that is.)
function uncover(selector) {
    const element = document.querySelector(selector);
    const covering = () => {
        const { left, top, width, height } = element.getBoundingClientRect();
        const hit = document.elementFromPoint(left + width / 2, top + height / 2);
        return hit === null || element.contains(hit) ? null : hit;
    };
    element.scrollIntoView({ block: "nearest", inline: "nearest" });
    if (covering() === null) return null;
    element.scrollIntoView({ block: "center", inline: "nearest" });
    const hit = covering();
    return hit && hit.outerHTML.slice(0, 120);
}

// Throws unless a press on `selector` in `page` reaches it (uncover).
async function pressable(page, selector) {
    const covered = await page.evaluate(uncover, selector);
    if (covered !== null) throw new Error(`${selector} is covered by ${covered}`);
}

// Opens the browser `name` (chromium, firefox or webkit) from `executable`.
export async function launch(name, executable, nodeModules) {
    return name === "webkit" ? WebKit.launch(executable) : Puppeteer.launch(name, executable, nodeModules);
}

class Puppeteer {
    static async launch(name, executable, nodeModules) {
        const puppeteer = createRequire(path.join(nodeModules, "index.js"))("puppeteer-core");
        const browser = await puppeteer.launch({
            browser: name === "firefox" ? "firefox" : "chrome",
            executablePath: executable,
            headless: true,
            protocolTimeout: 60_000, // a page that stops answering fails its test, not the run
            args: name === "firefox" ? [] : CHROMIUM_ARGS,
        });
        return new Puppeteer(name, browser);
    }

    constructor(name, browser) {
        this.name = name;
        this.browser = browser;
    }

    async newPage() {
        const page = await this.browser.newPage();
        return new PuppeteerPage(this.name, page);
    }

    // The resident memory of the browser's processes, in bytes.
    memory() {
        return residentMemory(this.browser.process().pid);
    }

    close() {
        return this.browser.close();
    }
}

class PuppeteerPage {
    constructor(name, page) {
        this.name = name;
        this.page = page;
        this.frame = null; // the frame that the page's calls act in, once entered
        this.requests = [];
        this.errors = [];
        page.on("request", (request) => this.requests.push(request.url()));
        page.on("console", (message) => message.type() === "error" && this.errors.push(message.text()));
        page.on("pageerror", (error) => this.errors.push(String(error)));
    }

    goto(url) {
        this.frame = null;
        return this.page.goto(url, { waitUntil: "load" });
    }

    // Opens `url`, a page that holds an <iframe>, and acts in the frame from
    // then on (evaluate, waitFor, click; the keys go to what has the
    // focus), until the next goto.
    async enterFrame(url) {
        await this.goto(url);
        this.frame = await (await this.page.waitForSelector("iframe")).contentFrame();
    }

    // Runs `fn` in the page that holds the frame.
    outside(fn, ...args) {
        return this.page.evaluate(fn, ...args);
    }

    get #target() {
        return this.frame ?? this.page;
    }

    // Opens `url` and waits only for it to be parsed, not for its scripts:
    // a page whose code is held back is looked at as it loads.
    // (Asked of the page from here, again and again: a wait in the page
    // that starts before the new page commits may be lost with the old
    // one, as Firefox's driver loses it on a loaded machine.)
    async open(url) {
        this.frame = null;
        this.page.goto(url, { waitUntil: "load" }).catch(() => {}); // (the wait for the load may end with the test)
        const parsed = (to) => location.href === to && document.readyState !== "loading";
        await poll(
            async () => (await this.page.evaluate(parsed, url)) || undefined,
            () => `Waited ${TIMEOUT} ms for ${url} to be parsed`,
        );
    }

    reload() {
        return this.page.reload({ waitUntil: "load" });
    }

    // A phone's screen is emulated where the engine can: touch, and the
    // device's pixel ratio.
    viewport(width, height, phone = false) {
        const mobile = phone && this.name === "chromium";
        return this.page.setViewport({
            width,
            height,
            isMobile: mobile,
            hasTouch: mobile,
            deviceScaleFactor: mobile ? 2 : 1,
        });
    }

    evaluate(fn, ...args) {
        return this.#target.evaluate(fn, ...args);
    }

    // Runs a script's source in the page, as the driver runs its own: the
    // page's policy, which allows no eval, does not apply to it.
    inject(source) {
        return this.#target.evaluate((s) => void (0, eval)(s), source);
    }

    async waitFor(fn, ...args) {
        await this.#target.waitForFunction(fn, { timeout: TIMEOUT }, ...args);
    }

    type(text) {
        return this.page.keyboard.type(text);
    }

    press(key) {
        return this.page.keyboard.press(key);
    }

    // A key pressed with Control (or another modifier) held.
    async ctrl(key, modifier = "Control") {
        await this.page.keyboard.down(modifier);
        await this.page.keyboard.press(key);
        await this.page.keyboard.up(modifier);
    }

    async click(selector) {
        await pressable(this, selector);
        return this.#target.click(selector);
    }

    // A finger's tap, where the screen is a touch screen.
    tap(selector) {
        return this.page.tap(selector);
    }

    // Text put in as a phone's keyboard puts a suggestion, or as dictation
    // does: with no key pressed for it.
    async insertText(text) {
        if (this.name === "chromium") {
            const session = await this.page.createCDPSession();
            await session.send("Input.insertText", { text });
            await session.detach();
        } else {
            await this.page.evaluate((t) => document.execCommand("insertText", false, t), text);
        }
    }

    // Text composed by an input method, shown as it grows (`steps`), then
    // committed as `text` (Chromium only).
    async compose(steps, text) {
        const session = await this.page.createCDPSession();
        // (With a pause between the steps, as a person's input method makes.)
        for (const step of steps) {
            await session.send("Input.imeSetComposition", {
                text: step,
                selectionStart: step.length,
                selectionEnd: step.length,
            });
            await new Promise((resolve) => setTimeout(resolve, 50));
        }
        await session.send("Input.insertText", { text });
        await session.detach();
    }

    // Chromium's reasons why the page could not be installed as an app.
    async installabilityErrors() {
        const session = await this.page.createCDPSession();
        const { installabilityErrors } = await session.send("Page.getInstallabilityErrors");
        await session.detach();
        return installabilityErrors;
    }

    // Chromium's accessibility tree, in the order that a screen reader
    // reads it: the role, name and description of each node that it does
    // not leave out.
    async accessibilityTree() {
        const session = await this.page.createCDPSession();
        const { nodes } = await session.send("Accessibility.getFullAXTree");
        await session.detach();
        const byId = new Map(nodes.map((node) => [node.nodeId, node]));
        const read = (node) => [
            ...(node.ignored
                ? []
                : [
                      {
                          role: node.role?.value,
                          name: node.name?.value ?? "",
                          description: node.description?.value ?? "",
                      },
                  ]),
            ...(node.childIds ?? []).flatMap((id) => (byId.has(id) ? read(byId.get(id)) : [])),
        ];
        return read(nodes[0]);
    }

    screenshot(file) {
        return this.page.screenshot({ path: file });
    }
}

// WebKit through the W3C WebDriver protocol, over plain HTTP.
class WebKit {
    static async launch(executable) {
        const display = await startProcess(
            "Xvfb",
            ["-displayfd", "1", "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
            // (The display it took, on a line of its own: before it, Xvfb
            // may tell of a display that another server holds.)
            /^(\d+)\n/m,
        );
        const xvfb = display.child;
        const port = 4400 + (process.pid % 1000);
        let driver;
        try {
            driver = spawn(executable, [`--port=${port}`, "--host=127.0.0.1"], {
                env: { ...process.env, DISPLAY: `:${display.match[1]}` },
                stdio: "ignore",
            });
            const browser = new WebKit(xvfb, driver, `http://127.0.0.1:${port}`);
            await browser.startSession();
            return browser;
        } catch (error) {
            driver?.kill();
            xvfb.kill();
            throw error;
        }
    }

    constructor(xvfb, driver, url) {
        this.name = "webkit";
        this.xvfb = xvfb;
        this.driver = driver;
        this.url = url;
    }

    async startSession() {
        // Until the driver listens: it says nothing when it does, and a
        // loaded machine may keep it from starting for seconds.
        await poll(
            async () => (await this.command("GET", "/status"), true),
            (error) => `WebKitWebDriver did not answer: ${error?.message}`,
        );
        const { sessionId } = await this.command("POST", "/session", {
            capabilities: {
                alwaysMatch: {
                    "webkitgtk:browserOptions": {
                        binary: process.env.MINIBROWSER ?? "/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser",
                        args: ["--automation"],
                    },
                    pageLoadStrategy: "none",
                },
            }, // a page that loads slowly is looked at as it loads
        });
        this.session = `/session/${sessionId}`;
    }

    async command(method, route, body) {
        const response = await fetch(this.url + route, {
            method,
            headers: { "Content-Type": "application/json" },
            body: body === undefined ? undefined : JSON.stringify(body),
        });
        const { value } = await response.json();
        if (!response.ok) throw new Error(`WebDriver ${route}: ${value.error}: ${value.message}`);
        return value;
    }

    // One page, the window of the session.
    async newPage() {
        return new WebKitPage(this);
    }

    // The address of a blank page on the disk, to hold a page opened from
    // the disk in a frame (a page of another scheme may not).
    async fileFrame() {
        if (!this.folder) {
            this.folder = await mkdtemp(path.join(tmpdir(), "webkit-frame-"));
            await writeFile(
                path.join(this.folder, "frame.html"),
                "<!doctype html><title>A frame for the tests</title>",
            );
        }
        return pathToFileURL(path.join(this.folder, "frame.html")).href;
    }

    // The resident memory of the browser's processes (the driver's), in bytes.
    memory() {
        return residentMemory(this.driver.pid);
    }

    async close() {
        try {
            if (this.session) await this.command("DELETE", this.session);
        } finally {
            this.driver.kill();
            this.xvfb.kill();
            if (this.folder) await rm(this.folder, { recursive: true, force: true });
        }
    }
}

// WebDriver's codes for the keys that are not characters.
const KEYS = {
    Enter: "\uE007",
    Backspace: "\uE003",
    Escape: "\uE00C",
    Tab: "\uE004",
    Control: "\uE009",
    Shift: "\uE008",
    End: "\uE010",
    Home: "\uE011",
    ArrowLeft: "\uE012",
    ArrowUp: "\uE013",
    ArrowRight: "\uE014",
    ArrowDown: "\uE015",
    Delete: "\uE017",
};

// MiniBrowser's window is never narrower than its toolbar: a page narrower
// than that is shown in a frame of the size asked, alone in the window.
class WebKitPage {
    constructor(browser) {
        this.name = "webkit";
        this.browser = browser;
        this.frame = null; // [width, height] while the page is in a frame
    }

    run(method, route, body) {
        return this.browser.command(method, this.browser.session + route, body);
    }

    // Waits until the page is not the one before, and has loaded (or
    // been parsed, for `parsed`).
    async loaded(navigate, parsed = false) {
        await this.evaluate(() => void (window.leaving = true)).catch(() => {});
        await navigate();
        await this.waitFor(
            (only) =>
                !window.leaving && document.readyState !== "loading" && (only || document.readyState === "complete"),
            parsed,
        );
    }

    async goto(url, parsed = false) {
        this.entered = false;
        await this.run("POST", "/frame", { id: null });
        if (this.frame === null) return this.loaded(() => this.run("POST", "/url", { url }), parsed);
        // (A page of the tests' server's own holds the frame: a blank page
        // that WebKit opens from the page takes the page's policy, and its
        // default-src then refuses the frame.)
        const holder = /^https?:/.test(url)
            ? new URL(FRAME, url).href
            : url.startsWith("file:")
              ? await this.browser.fileFrame()
              : "about:blank";
        await this.loaded(() => this.run("POST", "/url", { url: holder }));
        await this.evaluate(
            (src, [width, height]) => {
                document.body.style.margin = "0";
                const frame = document.body.appendChild(document.createElement("iframe"));
                Object.assign(frame.style, {
                    border: "0",
                    display: "block",
                    width: `${width}px`,
                    height: `${height}px`,
                });
                frame.src = src;
            },
            url,
            this.frame,
        );
        await this.run("POST", "/frame", { id: 0 });
        await this.waitFor(
            (only) =>
                location.href !== "about:blank" &&
                document.readyState !== "loading" &&
                (only || document.readyState === "complete"),
            parsed,
        );
    }

    // Opens `url`, a page that holds an <iframe>, and acts in the frame from
    // then on (evaluate, waitFor, click; the keys go to what has the
    // focus), until the next goto. (At a size that the window takes.)
    async enterFrame(url) {
        await this.goto(url);
        await this.#intoFrame();
        this.entered = true;
    }

    async #intoFrame() {
        const frame = await this.run("POST", "/element", { using: "css selector", value: "iframe" });
        await this.run("POST", "/frame", { id: frame });
    }

    // Runs `fn` in the page that holds the frame.
    async outside(fn, ...args) {
        await this.run("POST", "/frame", { id: null });
        try {
            return await this.evaluate(fn, ...args);
        } finally {
            await this.#intoFrame();
        }
    }

    // Opens `url` and waits only for it to be parsed, not for its scripts:
    // a page whose code is held back is looked at as it loads.
    open(url) {
        return this.goto(url, true);
    }

    // (The script that reloads may be cut off by the unload: the wait for
    // the new page tells whether it was.)
    reload() {
        return this.loaded(() => this.evaluate(() => void location.reload()).catch(() => {}));
    }

    // Sizes the window so that the page's own area has the size asked, or
    // puts the page in a frame of that size; the page is loaded again if
    // it moves into or out of a frame.
    async viewport(width, height) {
        const url = await this.evaluate(() => location.href);
        const framed = this.frame !== null;
        await this.run("POST", "/frame", { id: null });
        const [innerWidth, innerHeight] = await this.resize(width, height);
        const [w, h] = await this.resize(2 * width - innerWidth, 2 * height - innerHeight);
        const fits = w === width && h === height;
        if (!fits) await this.run("POST", "/window/rect", { width: 1280, height: 1024 });
        this.frame = fits ? null : [width, height];
        if ((framed || !fits) && url !== "about:blank") await this.goto(url);
    }

    // Asks for a window of `width` by `height` (the window may take another
    // size: MiniBrowser's is never narrower than its toolbar), and gives
    // the page's area once the page has taken the size that the window
    // took, less what the window keeps around the page: a loaded machine
    // may lay it out some time after the driver answers.
    async resize(width, height) {
        const area = () => this.evaluate(() => [window.innerWidth, window.innerHeight]);
        const [before, was] = [await this.run("GET", "/window/rect"), await area()];
        const now = await this.run("POST", "/window/rect", { width, height });
        const want = [now.width - (before.width - was[0]), now.height - (before.height - was[1])];
        return poll(
            async () => {
                const size = await area();
                return size[0] === want[0] && size[1] === want[1] ? size : undefined;
            },
            () => `the page did not take the size ${want.join("×")}`,
        );
    }

    // Runs a script's source in the page, as the driver runs its own: the
    // page's policy, which allows no eval, does not apply to it.
    async inject(source) {
        await this.run("POST", "/execute/sync", { script: `${source}\n;return null;`, args: [] });
    }

    // Runs `fn(...args)` in the page and gives what it returned, awaited.
    async evaluate(fn, ...args) {
        const script = `const done = arguments[arguments.length - 1];
            Promise.resolve().then(() => (${fn}).apply(null, Array.from(arguments).slice(0, -1)))
                .then((value) => done({ value }), (error) => done({ error: String(error) }));`;
        const result = await this.run("POST", "/execute/async", { script, args });
        if (result.error !== undefined) throw new Error(result.error);
        return result.value;
    }

    // (A page that is being left may not answer: that is asked again.)
    async waitFor(fn, ...args) {
        await poll(
            async () => (await this.evaluate(fn, ...args)) || undefined,
            (error) => `Waited ${TIMEOUT} ms for ${fn}${error ? `: ${error.message}` : ""}`,
        );
    }

    keys(values) {
        return this.run("POST", "/actions", {
            actions: [{ type: "key", id: "keyboard", actions: values.map(([type, value]) => ({ type, value })) }],
        });
    }

    type(text) {
        return this.keys(
            [...text].flatMap((c) => [
                ["keyDown", c],
                ["keyUp", c],
            ]),
        );
    }

    press(key) {
        const value = KEYS[key] ?? key;
        return this.keys([
            ["keyDown", value],
            ["keyUp", value],
        ]);
    }

    // A key pressed with Control (or another modifier) held.
    ctrl(key, modifier = "Control") {
        const c = KEYS[key] ?? key.replace(/^Key/, "").toLowerCase();
        return this.keys([
            ["keyDown", KEYS[modifier]],
            ["keyDown", c],
            ["keyUp", c],
            ["keyUp", KEYS[modifier]],
        ]);
    }

    async click(selector) {
        await pressable(this, selector);
        const element = await this.run("POST", "/element", { using: "css selector", value: selector });
        await this.run("POST", `/element/${Object.values(element)[0]}/click`, {});
    }

    tap() {
        throw new Error("WebKitGTK has no touch screen");
    }

    insertText(text) {
        return this.evaluate((t) => document.execCommand("insertText", false, t), text);
    }

    async screenshot(file) {
        await writeFile(file, Buffer.from(await this.run("GET", "/screenshot"), "base64"));
    }
}

// Starts `command` and waits for its standard output or error to match
// `ready`; then gives the child and the match.
function startProcess(command, args, ready) {
    return new Promise((resolve, reject) => {
        const child = spawn(command, args, { stdio: ["ignore", "pipe", "pipe"] });
        let seen = "";
        const timer = setTimeout(() => {
            child.kill();
            reject(new Error(`${command} did not start: ${seen}`));
        }, TIMEOUT);
        const look = (chunk) => {
            seen += chunk;
            const match = seen.match(ready);
            if (match) {
                clearTimeout(timer);
                resolve({ child, match });
            }
        };
        child.stdout.on("data", look);
        child.stderr.on("data", look);
        child.on("error", (error) => {
            clearTimeout(timer);
            reject(error);
        });
        child.on("exit", (code) => {
            clearTimeout(timer);
            reject(new Error(`${command} ended (${code}) before it was ready: ${seen}`));
        });
    });
}
