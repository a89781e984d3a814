// What the page keeps of a program's output, whatever its length: the last
// bytes up to the bound, the count of all of them and their CRC-32, for
// outputs shorter than the bound, of it exactly, and past it, in blocks of
// every size from one byte to more than the bound.
import assert from "node:assert/strict";
import { test } from "node:test";
import { crc32 } from "node:zlib";

import { OutputRecord } from "../../web/output-record.js";

const BOUND = 16;
const bytes = (length) => Uint8Array.from({ length }, (_, i) => (i * 7 + (i >> 8)) & 0xff);

for (const length of [0, 1, BOUND - 1, BOUND, BOUND + 1, 3 * BOUND + 5, 5000]) {
    for (const block of [1, 3, BOUND - 1, BOUND, BOUND + 1, 100]) {
        test(`${length} bytes written ${block} at a time`, () => {
            const all = bytes(length);
            const record = new OutputRecord(BOUND);
            for (let at = 0; at < length; at += block) record.add(all.subarray(at, at + block));
            assert.equal(record.total, length);
            assert.equal(record.crc32, crc32(all));
            assert.deepEqual(record.tail(), all.slice(Math.max(0, length - BOUND)));
            assert.equal(record.kept, Math.min(length, BOUND));
        });
    }
}
