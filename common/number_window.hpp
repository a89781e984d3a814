// The decimal integers that lie wholly within 64 bytes of text, found all
// at once as bit masks (bit i for the byte at p + i), and which of them
// equal a given value: pure computation, with no input, output or state.
//
// A number here is what scanf's "%d" reads, in the plain form that most
// input has: a run of digits, with one sign right before it or none, and
// only white space between one number and the next. The window stops at
// the first byte that would need a closer look: one that is none of those
// (a letter, a zero byte), or a sign with no digit right after it. A number
// that the stop, or the window's end, cuts off is not whole, and is left
// for the reader's byte-by-byte path.
//
// Relies on: classes.hpp for the classes of 64 bytes.
#pragma once

#include <bit>
#include <cstdint>

#include "classes.hpp"

namespace console {

// The numbers of one window.
struct NumberWindow {
    std::uint64_t digits = 0; // every digit in the window, whole numbers or not
    std::uint64_t ends = 0; // the last digit of each whole number
    std::uint64_t negatives = 0; // the byte right after the last digit of each number with a minus
    unsigned stop = 64; // the first byte that needs a closer look; 64 when none does
};

// Finds the numbers in the 64 bytes at p.
inline NumberWindow find_numbers(const char* p)
{
    const ByteClasses c = classify(p);
    const std::uint64_t odd = ~(c.digits | c.signs | c.spaces) | (c.signs & ~(c.digits >> 1));
    NumberWindow w;
    w.digits = c.digits;
    w.stop = static_cast<unsigned>(std::countr_zero(odd));
    // A number ends where a non-digit follows its last digit: at the stop
    // at the latest, and before the window's last byte, whose next byte is
    // not known.
    const unsigned whole = w.stop < 63 ? w.stop : 63;
    w.ends = c.digits & ~(c.digits >> 1) & ((std::uint64_t{1} << whole) - 1);
    // One added at the first digit after a minus carries through the digits
    // and stops right after the last: where the number ends.
    w.negatives = (c.digits + (c.minuses << 1)) & ~c.digits;
    return w;
}

// The bits of w.ends for the numbers of the 64 bytes at p whose value is
// `key` (|key| below 100,000,000): the key's digits end them, only zeros
// come before those, and the sign is the key's.
inline std::uint64_t ends_equal_to(const char* p, const NumberWindow& w, std::int32_t key)
{
    // Numbers whose last digits are the key's, last to first.
    std::uint64_t match = w.ends;
    auto magnitude = static_cast<std::uint32_t>(key < 0 ? -static_cast<std::int64_t>(key) : key);
    unsigned length = 0;
    do {
        match &= bytes_equal(p, static_cast<char>('0' + magnitude % 10)) << length++;
        magnitude /= 10;
    } while (magnitude != 0);
    std::uint64_t key_digits = 0; // where those digits are
    for (unsigned i = 0; i < length; ++i)
        key_digits |= match >> i;
    // A digit other than a leading zero or the key's carries a one added
    // there through the rest of its number, to the byte right after it.
    const std::uint64_t others = w.digits & ~bytes_equal(p, '0') & ~key_digits;
    const std::uint64_t spoilt = ((w.digits + others) & ~w.digits) >> 1;
    const std::uint64_t negative = w.negatives >> 1;
    match &= ~spoilt;
    return key < 0 ? match & negative : key > 0 ? match & ~negative : match;
}

} // namespace console
