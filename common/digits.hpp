// Decimal digits eight at a time: the bytes are taken as one 64-bit word and
// turned into a number with a few shifts and multiplies, whatever their
// count, rather than a few instructions per digit.
//
// Relies on: words.hpp for a word of 8 bytes in byte order; works on either
// byte order.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

#include "words.hpp"

namespace console {

// pow10[n] is 10 to the n, for as many digits as eight_digits takes.
inline constexpr std::int64_t pow10[9] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000};

// The number that a word of 8 digits writes, the first in the lowest byte,
// each already made 0 to 9; zero bytes in front are leading zeros.
inline std::uint32_t eight_digits_value(std::uint64_t v)
{
    // Pairs, fours and the eight digits combined, each by one multiply: the
    // first of a pair times its weight lands in the upper half of the pair,
    // beside the second times 1.
    v = (v * (10 << 8 | 1)) >> 8 & 0x00FF00FF00FF00FF;
    v = (v * (100 << 16 | 1)) >> 16 & 0x0000FFFF0000FFFF;
    return static_cast<std::uint32_t>((v * (std::uint64_t{10000} << 32 | 1)) >> 32);
}

// The bytes that eight_digits reads at once, wherever the number ends.
inline constexpr std::size_t digits_at_once = 8;

// How many of the 8 bytes at p are decimal digits before the first one
// that is not, and the number that they write.
inline std::size_t eight_digits(const char* p, std::uint64_t& value)
{
    const std::uint64_t word = word_at(p);
    // A byte below '0' borrows and one above '9' carries into its top
    // bit. Only bytes above the first non-digit can be disturbed by
    // that, and they are not used.
    const std::uint64_t digits = word - '0' * ones;
    const std::uint64_t others = (digits | (word + (0x80 - ':') * ones)) & 0x80 * ones;
    const std::size_t count = others != 0 ? static_cast<std::size_t>(std::countr_zero(others)) / 8 : 8;
    if (count == 0)
        return 0;
    value = eight_digits_value(digits << (64 - 8 * count));
    return count;
}

} // namespace console
