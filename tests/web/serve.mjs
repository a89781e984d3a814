// A static file server for the page's folder, as any other would serve
// it: no special headers, and no compression unless asked for (every file
// gzipped, as a static host may send it, for the benches). While `held` is
// set, the files that `holds` names (the page's code, unless told
// otherwise) wait for it, so that the page can be seen as it loads. FRAME
// is a blank page of the tests' own, outside the page's files, that holds
// the page in a frame.
import { readFile } from "node:fs/promises";
import { createServer } from "node:http";
import path from "node:path";
import { gzipSync } from "node:zlib";

const TYPES = {
    ".html": "text/html",
    ".js": "text/javascript",
    ".mjs": "text/javascript",
    ".css": "text/css",
    ".wasm": "application/wasm",
    ".png": "image/png",
    ".svg": "image/svg+xml",
    ".webmanifest": "application/manifest+json",
};

export const FRAME = "/frame-for-tests.html";

// Serves `folder` on a port of its own; `base` is its address. `gzip`:
// every file is sent gzipped; `files` maps more addresses (such as
// "/bare.html") to files outside the folder.
export function serve(folder, { gzip = false, files = {} } = {}) {
    const server = createServer(async (request, response) => {
        const name = decodeURIComponent(new URL(request.url, "http://host").pathname);
        if (name === FRAME) {
            response.writeHead(200, { "Content-Type": "text/html" });
            return response.end('<!doctype html><title>A frame for the tests</title><link rel="icon" href="data:,">');
        }
        const extra = Object.hasOwn(files, name);
        const file = extra ? files[name] : path.join(folder, name.endsWith("/") ? name + "index.html" : name);
        try {
            if (!extra && !file.startsWith(folder + path.sep)) throw new Error("outside");
            if (server.holds(name)) await server.held;
            const body = await readFile(file);
            const type = TYPES[path.extname(file)] ?? "application/octet-stream";
            if (gzip) {
                response.writeHead(200, { "Content-Type": type, "Content-Encoding": "gzip" });
                return response.end(gzipSync(body, { level: 9 }));
            }
            response.writeHead(200, { "Content-Type": type });
            response.end(body);
        } catch {
            response.writeHead(404);
            response.end();
        }
    });
    server.holds = (name) => name.endsWith("/main.js");
    return new Promise((resolve) =>
        server.listen(0, "127.0.0.1", () =>
            resolve(Object.assign(server, { base: `http://127.0.0.1:${server.address().port}/` })),
        ),
    );
}

export const stopServer = (server) =>
    new Promise((resolve) => {
        server.close(resolve);
        server.closeAllConnections();
    });
