// Download for a course site: an exercise (a dialogue's fragment) made
// into a SCORM package, the .zip that Moodle, Canvas, Blackboard and the
// like import as an activity, in SCORM 1.2 or SCORM 2004 4th edition. It
// holds the page's files as they are published, the manifest
// (imsmanifest.xml) that makes them one SCO, and launch.html, which the
// course site opens: a page with no script that goes on to index.html at
// the exercise's fragment. There, the page reports to the course site
// (course-api.js). It is all made here, in the browser; the same
// exercise and files make the same bytes.
//
//   const bytes = await coursePackage("#findkey:3/7/45/9/&ask=5,value,count", "2004");
//   scormPackage({ version: "1.2", title: "findkey: an exercise", fragment, files })   // without fetching
//
// Relies on: zip.js for the archive, crc32.js for the package's
// identifier, fragment.js for the program that the fragment names;
// files.json, which the build writes beside sw.js (web/publish.cmake),
// for the names of the page's files; the platform's fetch.
import { crc32 } from "./crc32.js";
import { named } from "./fragment.js";
import { zip } from "./zip.js";

/** @typedef {import("./zip.js").FileBytes} FileBytes */
/** @typedef {"1.2" | "2004"} Version */

// The SCORM versions that a package can declare: 1.2, and 2004 4th edition.
export const VERSIONS = /** @type {const} */ (["1.2", "2004"]);

// The list of the page's files, beside the page.
export const LIST = "files.json";
// The page's service worker, beside the list.
export const WORKER = "sw.js";
export const MANIFEST = "imsmanifest.xml";
export const LAUNCH = "launch.html";
// The file that the launch goes on to.
export const PAGE = "index.html";
// The longest title: the most that SCORM 1.2's manifest holds.
export const TITLE_LENGTH = 200;

const encoder = new TextEncoder();
const hex = (byte) => `%${byte.toString(16).toUpperCase().padStart(2, "0")}`;
const ESCAPES = { "&": "&amp;", "<": "&lt;", ">": "&gt;", '"': "&quot;" };
// Text in XML or HTML, as an element's content or a quoted attribute's.
const escaped = (text) => text.replace(/[&<>"]/g, (c) => ESCAPES[c]);
// What XML 1.0 cannot hold: control characters but tab and line breaks,
// lone surrogates, U+FFFE and U+FFFF.
const NOT_XML = /[^\t\n\r\x20-\uD7FF\uE000-\uFFFD\u{10000}-\u{10FFFF}]/u;
// What a URL's fragment holds as it is (the rest is written as the %XX of
// its UTF-8 bytes), as a browser's URL parser does: so the address that
// the launch goes on to has the fragment that the exercise has.
const NOT_IN_FRAGMENT = /[^\x21\x23-\x3b\x3d\x3f-\x5f\x61-\x7e]/gu;
const percentEncoded = (c) => [...encoder.encode(c)].map(hex).join("");
// A file's name as a relative URL in the manifest: each part of its
// path percent-encoded.
const href = (name) => name.split("/").map(encodeURIComponent).join("/");

// What the manifests of the versions differ in: the namespaces and the
// schemas' locations that ADL's own manifests give, the version's name
// and the attribute that makes the resource a SCO.
const DECLARED = {
    1.2: {
        namespaces: [
            ["", "http://www.imsproject.org/xsd/imscp_rootv1p1p2", "imscp_rootv1p1p2.xsd"],
            ["imsmd", "http://www.imsglobal.org/xsd/imsmd_rootv1p2p1", "imsmd_rootv1p2p1.xsd"],
            ["adlcp", "http://www.adlnet.org/xsd/adlcp_rootv1p2", "adlcp_rootv1p2.xsd"],
        ],
        schemaversion: "1.2",
        sco: 'adlcp:scormtype="sco"',
    },
    2004: {
        namespaces: [
            ["", "http://www.imsglobal.org/xsd/imscp_v1p1", "imscp_v1p1.xsd"],
            ["adlcp", "http://www.adlnet.org/xsd/adlcp_v1p3", "adlcp_v1p3.xsd"],
            ["adlseq", "http://www.adlnet.org/xsd/adlseq_v1p3", "adlseq_v1p3.xsd"],
            ["adlnav", "http://www.adlnet.org/xsd/adlnav_v1p3", "adlnav_v1p3.xsd"],
            ["imsss", "http://www.imsglobal.org/xsd/imsss", "imsss_v1p0.xsd"],
        ],
        schemaversion: "2004 4th Edition",
        sco: 'adlcp:scormType="sco"',
    },
};

// The manifest: one organization, of one item, the SCO, whose resource
// is launched at launch.html and holds every file of the package but the
// manifest itself.
function manifest(version, title, fragment, names) {
    const { namespaces, schemaversion, sco } = DECLARED[version];
    const identifier = `dialogues-${crc32(encoder.encode(`${version} ${fragment}`))
        .toString(16)
        .padStart(8, "0")}`;
    const xmlns = namespaces.map(([prefix, uri]) => `\n    xmlns${prefix ? `:${prefix}` : ""}="${uri}"`).join("");
    const locations = namespaces.map(([, uri, schema]) => `${uri} ${schema}`).join(" ");
    const files = names.map((name) => `\n      <file href="${escaped(href(name))}"/>`).join("");
    return `<?xml version="1.0" encoding="UTF-8"?>
<manifest identifier="${identifier}" version="1"${xmlns}
    xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance"
    xsi:schemaLocation="${locations}">
  <metadata>
    <schema>ADL SCORM</schema>
    <schemaversion>${schemaversion}</schemaversion>
  </metadata>
  <organizations default="dialogues-organization">
    <organization identifier="dialogues-organization">
      <title>${escaped(title)}</title>
      <item identifier="dialogues-item" identifierref="dialogues-sco">
        <title>${escaped(title)}</title>
      </item>
    </organization>
  </organizations>
  <resources>
    <resource identifier="dialogues-sco" type="webcontent" ${sco} href="${LAUNCH}">${files}
    </resource>
  </resources>
</manifest>
`;
}

// The launch file: on at once to the page at the fragment, with a link
// there for a browser that does not go on by itself.
function launch(title, fragment) {
    const target = escaped(PAGE + fragment.replace(NOT_IN_FRAGMENT, percentEncoded));
    return `<!doctype html>
<html lang="en">
<head>
<meta charset="utf-8">
<meta http-equiv="refresh" content="0; url=${target}">
<title>${escaped(title)}</title>
</head>
<body>
<p><a href="${target}">${escaped(title)}</a></p>
</body>
</html>
`;
}

/**
 * The SCORM package (a .zip's bytes) of the exercise at `fragment` (a URL
 * fragment, "#" first, as the page makes it), declaring SCORM `version`
 * ("1.2", or "2004" for 2004 4th edition), titled `title` in the course
 * site: imsmanifest.xml, launch.html (which goes on to index.html at the
 * fragment), then `files` (the page's, at their paths in the page), in
 * their order. The same arguments make the same bytes. Throws a
 * RangeError for any other version, a fragment without its "#", a title
 * that is empty, over TITLE_LENGTH characters or has what XML cannot
 * hold; zip()'s errors for the names (a file named as the manifest or the
 * launch file is one given twice).
 * @param {{ version: Version, title: string, fragment: string, files: FileBytes[] }} exercise
 * @returns {Uint8Array}
 */
export function scormPackage({ version, title, fragment, files }) {
    if (!VERSIONS.includes(version)) throw new RangeError(`scorm: no SCORM version ${JSON.stringify(version)}`);
    if (!fragment.startsWith("#")) throw new RangeError(`scorm: the fragment ${JSON.stringify(fragment)} has no #`);
    if (title === "" || [...title].length > TITLE_LENGTH || NOT_XML.test(title))
        throw new RangeError(`scorm: the title ${JSON.stringify(title)} is empty, too long or not text`);
    const launched = { name: LAUNCH, bytes: encoder.encode(launch(title, fragment)) };
    const names = [launched, ...files].map(({ name }) => name);
    const described = { name: MANIFEST, bytes: encoder.encode(manifest(version, title, fragment, names)) };
    return zip([described, launched, ...files]);
}

/**
 * The page's files, fetched from the page at `base` (its address): each
 * that the list there (files.json) names, as the list orders them, but
 * source maps, then the service worker (sw.js); the list itself is not
 * among them. Asks the server for
 * them again (no stale copy from the browser's cache, so that all are of
 * the build now published), but for those that the page's service worker
 * keeps for the page's own build. Rejects, naming the file, where one
 * cannot be had, or where the list is not a list of names.
 * @param {string | URL} base
 * @returns {Promise<FileBytes[]>}
 */
export async function pageFiles(base) {
    const get = async (name) => {
        const failed = (why) => new Error(`The page's file ${name} could not be had: ${why}`);
        const response = await fetch(new URL(name, base), { cache: "no-cache" }).catch((error) => {
            throw failed(error.message);
        });
        if (!response.ok) throw failed(`${response.status} ${response.statusText}`.trim());
        return new Uint8Array(await response.arrayBuffer());
    };
    const list = new TextDecoder().decode(await get(LIST));
    const names = (() => {
        try {
            return JSON.parse(list);
        } catch {
            return null;
        }
    })();
    if (!Array.isArray(names) || !names.every((name) => typeof name === "string"))
        throw new Error(`The page's ${LIST} is not a list of names`);
    // (The worker too, which the list leaves out, being its own: the page
    // goes on offline inside the course, once visited there.)
    const kept = [...names.filter((name) => !name.endsWith(".map")), WORKER];
    return Promise.all(kept.map(async (name) => ({ name, bytes: await get(name) })));
}

/**
 * The SCORM package of the exercise at `fragment`, declaring `version`
 * (see scormPackage), of this page's files (pageFiles, from the
 * document's address), titled for the program that the fragment names:
 * "findkey: an exercise". Rejects as pageFiles and scormPackage do.
 * @param {string} fragment
 * @param {Version} version
 * @returns {Promise<Uint8Array>}
 */
export async function coursePackage(fragment, version) {
    const files = await pageFiles(document.baseURI);
    return scormPackage({ version, title: `${named(fragment) || "dialogues"}: an exercise`, fragment, files });
}
