// CRC-32, the one of zlib, PNG and ZIP, over bytes given all at once or
// a block at a time.
//
//   crc32(new TextEncoder().encode("123456789"))   // 0xcbf43926
//   crc32(second, crc32(first))                    // that of first and second together
//
// Relies on: nothing but the language.

const TABLE = Uint32Array.from({ length: 256 }, (_, n) => {
    let c = n;
    for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    return c;
});

/**
 * The CRC-32 of `bytes`, as an unsigned number; given the CRC-32 of the
 * bytes before them (`previous`), that of those and `bytes` together, as
 * zlib's crc32() does. 0, that of no bytes, unless told otherwise.
 * @param {Uint8Array} bytes
 * @param {number} [previous]
 * @returns {number}
 */
export function crc32(bytes, previous = 0) {
    let crc = ~previous;
    for (let i = 0; i < bytes.length; i++) crc = TABLE[(crc ^ bytes[i]) & 0xff] ^ (crc >>> 8);
    return ~crc >>> 0;
}
