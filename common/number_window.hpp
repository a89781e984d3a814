// The decimal integers that lie wholly within a block of text, counted 64
// bytes (a window) at a time with bit masks, one bit a byte, and the first
// of them that equals a given value: pure computation, with no input,
// output or state.
//
// A number here is what scanf's "%d" reads, in the plain form that most
// input has: a run of digits, with one sign right before it or none, and
// only white space between one number and the next. The scan stops at the
// first byte that would need a closer look: one that is none of those (a
// letter, a zero byte), or a sign with no digit right after it. A number
// that the stop, or the block's last whole window, cuts off is not whole,
// and is left for the reader's byte-by-byte path.
//
// Windows follow one another without overlap; what one window needs of
// the one before (whether its last byte was a digit, a sign, or one of the
// key's last two digits) is carried over in a few bits. A number is
// counted where the byte after it is seen, so a number that runs on past
// a window's end counts in the next.
//
// Relies on: byte_classes.hpp for the classes of a window, with the set of
// classes given as a template argument; attributes.hpp for inlining it
// whole into each kernel (cpu_kernels.hpp), so that it is compiled with
// that kernel's instructions.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

#include "attributes.hpp"
#include "byte_classes.hpp"

namespace console {

// What a scan found.
struct BlockNumbers {
    std::int32_t count = 0; // whole numbers, up to the most asked for
    std::int32_t first_equal = 0; // the place among them of the first equal to the key; count when none is
    std::size_t used = 0; // bytes up to the end of the last of them: where reading goes on
};

namespace number_window {

// |key|, which every int32 has room for as a uint32.
inline std::uint32_t magnitude(std::int32_t key)
{
    return static_cast<std::uint32_t>(key < 0 ? -static_cast<std::int64_t>(key) : key);
}

// True when the number whose last digit is at `last` equals `key`: it
// ends in the key's digits, only zeros come before those, and its sign
// is the key's. The number starts at `start` at the earliest.
inline bool equals(const char* start, const char* last, std::int32_t key)
{
    std::uint32_t magnitude = number_window::magnitude(key);
    const char* p = last;
    do {
        if (p < start || *p != static_cast<char>('0' + magnitude % 10))
            return false;
        --p;
        magnitude /= 10;
    } while (magnitude != 0);
    while (p >= start && *p == '0')
        --p;
    if (p >= start && *p >= '0' && *p <= '9')
        return false;
    const bool negative = p >= start && *p == '-';
    return key == 0 || negative == (key < 0);
}

} // namespace number_window

// Counts the whole numbers in the first n bytes at p, up to `most` (at
// least 1) of them, window after window while whole windows are left, and
// finds the first one equal to `key` (|key| below 100,000,000). The byte
// before p is taken to be neither a digit nor a sign, as it is where the
// last number read ended. Classes is a set of byte classes.
template <class Classes> CONSOLE_ALWAYS_INLINE inline BlockNumbers scan_numbers(
    const char* p, std::size_t n, std::int32_t most, std::int32_t key)
{
    // The key's last digit, and the one before it (none: any byte).
    const std::uint32_t magnitude = number_window::magnitude(key);
    const auto last_digit = static_cast<char>('0' + magnitude % 10);
    const auto digit_before = static_cast<char>('0' + magnitude / 10 % 10);
    const bool one_digit = magnitude < 10;

    BlockNumbers found;
    found.first_equal = -1;
    // What a window needs of the one before it, in its lowest bits.
    struct {
        std::uint64_t digit = 0; // its last byte a digit
        std::uint64_t sign = 0; // its last byte a sign
        std::uint64_t last = 0; // its last byte the key's last digit
        std::uint64_t before = 0; // its last two bytes the key's digit before the last
    } carry;
    for (std::size_t at = 0; n - at >= window; at += window) {
        const char* w = p + at;
        const ByteClasses c = Classes::classify(w);
        // The byte after each number: not a digit, after a digit.
        std::uint64_t after = ~c.digits & (c.digits << 1 | carry.digit);
        // Where to stop: at a byte that is none of the classes, or right
        // after a sign that no digit follows. Whatever ends at or before
        // it counts; with no stop, all do.
        const std::uint64_t stop = c.others | (~c.digits & (c.signs << 1 | carry.sign));
        after &= stop ^ (stop - 1);
        std::int32_t count = std::popcount(after);
        const std::int32_t wanted = most - found.count;
        const bool last_window = stop != 0 || count >= wanted;
        if (count > wanted) { // only the first of them
            std::uint64_t rest = after;
            for (std::int32_t left = wanted; left > 0; --left)
                rest &= rest - 1;
            after &= ~rest;
            count = wanted;
        }
        if (found.first_equal < 0) {
            // Numbers that end in the key's last two digits: seldom more than
            // a few in a hundred, each then looked at byte by byte.
            const std::uint64_t last = Classes::equal(w, last_digit);
            std::uint64_t maybe = after & (last << 1 | carry.last);
            if (!one_digit) {
                const std::uint64_t before = Classes::equal(w, digit_before);
                maybe &= before << 2 | carry.before;
                carry.before = before >> 62;
            }
            carry.last = last >> 63;
            for (; maybe != 0; maybe &= maybe - 1) {
                const auto end = static_cast<unsigned>(std::countr_zero(maybe));
                if (number_window::equals(p, w + end - 1, key)) {
                    found.first_equal = found.count + std::popcount(after & ((std::uint64_t{1} << end) - 1));
                    break;
                }
            }
        }
        if (after != 0)
            found.used = at + static_cast<unsigned>(63 - std::countl_zero(after));
        found.count += count;
        if (last_window)
            break;
        carry.digit = c.digits >> 63;
        carry.sign = c.signs >> 63;
    }
    if (found.first_equal < 0)
        found.first_equal = found.count;
    return found;
}

} // namespace console
