// A ZIP archive of files, made in memory: each file stored as it is (no
// compression, so that every engine makes the same bytes), in the order
// given, its name in UTF-8 (general purpose flag bit 11), dated
// 1980-01-01 00:00 (the first time that the format can hold), with no
// extra fields and no comments. The same files make the same bytes.
//
//   zip([{ name: "index.html", bytes }, { name: "ab12/main.js", bytes: other }])   // a Uint8Array
//
// Relies on: crc32.js for each file's CRC-32.
import { crc32 } from "./crc32.js";

/** @typedef {{ name: string, bytes: Uint8Array }} FileBytes A file's path in the archive (its folders and its name, parted by "/") and its bytes. */

const encoder = new TextEncoder();

// The records' signatures, and their fixed parts' lengths.
const LOCAL = 0x04034b50;
const CENTRAL = 0x02014b50;
const END = 0x06054b50;
const LOCAL_BYTES = 30;
const CENTRAL_BYTES = 46;
const END_BYTES = 22;
// Version 1.0 of the format is all that a stored file needs. The archive
// is made as on Unix, each file's mode rw-r--r--: Info-ZIP's unzip takes
// the names of an archive made on MS-DOS for its code page, UTF-8 or not.
const VERSION = 10;
const MADE_BY = (3 << 8) | VERSION;
const MODE = 0o100644 << 16;
const UTF8 = 1 << 11;
// 1980-01-01 00:00:00, in MS-DOS's form: the date's bits are (year - 1980) << 9
// | month << 5 | day; the time's, 0.
const DATE = (1 << 5) | 1;
// What the format holds without its 64-bit extension (ZIP64), which some
// extractors lack: the counts and lengths of 16 bits, the offsets and
// sizes of 32, 0xFFFF and 0xFFFFFFFF being its marks.
const MOST_FILES = 0xfffe;
const MOST_NAME = 0xffff;
const MOST_BYTES = 0xfffffffe;

// Why `name` is no path of a file in an archive, or "" when it is one:
// names that an extractor would put elsewhere, or refuse.
function wrongName(name) {
    if (/\p{Cs}/u.test(name)) return "it has half of a UTF-16 surrogate pair, which UTF-8 cannot hold";
    if (name.includes("\\")) return "it has a \\, which some extractors take for a folder's end";
    if (name.includes("\0")) return "it has a NUL";
    if (name.split("/").some((part) => part === "" || part === "." || part === ".."))
        return 'it has an empty part, or a part "." or "..": a path names a file, relative, with "/" between its parts';
    return "";
}

/**
 * The ZIP archive of `files`, in their order. Throws an Error where a
 * name is no relative path of a file (empty, with an empty, "." or ".."
 * part, a \, a NUL or a lone surrogate) or is given twice, and a
 * RangeError where the archive would need ZIP64: over 65,534 files, a
 * name over 65,535 bytes, or over 4 GiB in all.
 * @param {FileBytes[]} files
 * @returns {Uint8Array}
 */
export function zip(files) {
    if (files.length > MOST_FILES) throw new RangeError(`zip: ${files.length} files are more than ${MOST_FILES}`);
    const seen = new Set();
    const entries = files.map(({ name, bytes }) => {
        const wrong = wrongName(name);
        if (wrong) throw new Error(`zip: the name ${JSON.stringify(name)} cannot be a file's: ${wrong}`);
        if (seen.has(name)) throw new Error(`zip: the name ${JSON.stringify(name)} is given twice`);
        seen.add(name);
        const encoded = encoder.encode(name);
        if (encoded.length > MOST_NAME) throw new RangeError(`zip: the name ${JSON.stringify(name)} is too long`);
        return { name: encoded, bytes, crc: crc32(bytes) };
    });
    const locals = entries.reduce((sum, { name, bytes }) => sum + LOCAL_BYTES + name.length + bytes.length, 0);
    const centrals = entries.reduce((sum, { name }) => sum + CENTRAL_BYTES + name.length, 0);
    if (locals + centrals > MOST_BYTES) throw new RangeError("zip: the files are over the 4 GiB that an archive holds");

    const archive = new Uint8Array(locals + centrals + END_BYTES);
    const view = new DataView(archive.buffer);
    let at = 0;
    const put = (bits, ...values) => {
        for (const value of values) {
            if (bits === 16) view.setUint16(at, value, true);
            else view.setUint32(at, value, true);
            at += bits / 8;
        }
    };
    // What the local header and the central directory's record have
    // alike: version needed, flags, method (0, stored), time, date, CRC-32,
    // sizes (compressed and not, the same) and the name's length.
    const common = ({ name, bytes, crc }) => {
        put(16, VERSION, UTF8, 0, 0, DATE);
        put(32, crc, bytes.length, bytes.length);
        put(16, name.length);
    };
    const offsets = [];
    for (const entry of entries) {
        offsets.push(at);
        put(32, LOCAL);
        common(entry);
        put(16, 0); // (the extra field's length)
        archive.set(entry.name, at);
        at += entry.name.length;
        archive.set(entry.bytes, at);
        at += entry.bytes.length;
    }
    entries.forEach((entry, n) => {
        put(32, CENTRAL);
        put(16, MADE_BY);
        common(entry);
        // The lengths of the extra field and of the comment, the disk, the
        // internal and the external attributes (the mode), and where the
        // file's local header is.
        put(16, 0, 0, 0, 0);
        put(32, MODE, offsets[n]);
        archive.set(entry.name, at);
        at += entry.name.length;
    });
    put(32, END);
    // The disk, that of the central directory, the files on it and in all,
    // the directory's length and where it starts, and the comment's length.
    put(16, 0, 0, entries.length, entries.length);
    put(32, centrals, locals);
    put(16, 0);
    return archive;
}
