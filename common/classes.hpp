// Which of 64 bytes of text are decimal digits, signs and white space, or
// one given byte, as one bit a byte, so that a reader finds where each
// number in them starts and ends, and what its digits are, with a few bit
// operations instead of a test of every byte.
//
// SSE2, which every x86-64 has, looks at 16 bytes at a time. Elsewhere,
// or when CONSOLE_PORTABLE is defined, a word of 8 bytes is classified at
// a time in plain C++, which works on either byte order.
//
// Relies on: digits.hpp for a word of 8 bytes in byte order, and its
// constant with a one in each byte.
#pragma once

#include <cstddef>
#include <cstdint>

#include "digits.hpp"

#if (defined(__SSE2__) || defined(_M_X64)) && !defined(CONSOLE_PORTABLE)
#define CONSOLE_SSE2 1
#include <emmintrin.h>
#else
#define CONSOLE_SSE2 0
#endif

namespace console {

// Bit i stands for the byte at p + i.
struct ByteClasses {
    std::uint64_t digits = 0; // '0' to '9'
    std::uint64_t signs = 0; // '+' and '-'
    std::uint64_t minuses = 0; // '-'
    std::uint64_t spaces = 0; // ' ' and '\t' to '\r', as isspace sees them in the C locale
};

#if CONSOLE_SSE2

// A byte's bit where it lies from lo to hi, in one signed compare: the
// range is moved down to start at -128.
inline __m128i in_range(__m128i v, char lo, char hi)
{
    const auto shift = static_cast<char>(-128 - lo);
    return _mm_cmplt_epi8(
        _mm_add_epi8(v, _mm_set1_epi8(shift)), _mm_set1_epi8(static_cast<char>(hi + 1 + shift)));
}

inline ByteClasses classify(const char* p)
{
    ByteClasses c;
    for (unsigned i = 0; i < 64; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        const __m128i digits = in_range(v, '0', '9');
        const __m128i minuses = _mm_cmpeq_epi8(v, _mm_set1_epi8('-'));
        const __m128i signs = _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('+')), minuses);
        const __m128i spaces = _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8(' ')), in_range(v, '\t', '\r'));
        // The 16 bits of a mask, which the int that holds them has room for.
        const auto bits = [](__m128i m) { return static_cast<std::uint64_t>(_mm_movemask_epi8(m)); };
        c.digits |= bits(digits) << i;
        c.signs |= bits(signs) << i;
        c.minuses |= bits(minuses) << i;
        c.spaces |= bits(spaces) << i;
    }
    return c;
}

// Bit i set where the byte at p + i is c, an ASCII character.
inline std::uint64_t bytes_equal(const char* p, char c)
{
    std::uint64_t mask = 0;
    for (unsigned i = 0; i < 64; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        mask |= static_cast<std::uint64_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8(c)))) << i;
    }
    return mask;
}

#else

namespace classes {

constexpr std::uint64_t tops = 0x80 * ones; // the top bit of each byte

// The top bit of each byte of a word that lies from lo to hi (both below
// 0x80). Each sum stays within its byte, so no byte disturbs another.
constexpr std::uint64_t in_range(std::uint64_t word, unsigned lo, unsigned hi)
{
    const std::uint64_t low = word & ~tops;
    const std::uint64_t at_least_lo = low + (0x80 - lo) * ones;
    const std::uint64_t above_hi = low + (0x7F - hi) * ones;
    return at_least_lo & ~above_hi & ~word & tops;
}

// The top bits of a word's bytes gathered into 8 bits, the first byte's
// lowest: the multiply moves byte i's bit to bit 56 + i, and no two of
// the bits it adds up meet.
constexpr std::uint64_t gather(std::uint64_t top_bits) { return (top_bits >> 7) * 0x0102040810204080 >> 56; }

} // namespace classes

inline ByteClasses classify(const char* p)
{
    using classes::gather, classes::in_range;
    ByteClasses c;
    for (unsigned i = 0; i < 64; i += 8) {
        const std::uint64_t word = word_at(p + i);
        c.digits |= gather(in_range(word, '0', '9')) << i;
        const std::uint64_t minuses = in_range(word, '-', '-');
        c.signs |= gather(in_range(word, '+', '+') | minuses) << i;
        c.minuses |= gather(minuses) << i;
        c.spaces |= gather(in_range(word, ' ', ' ') | in_range(word, '\t', '\r')) << i;
    }
    return c;
}

inline std::uint64_t bytes_equal(const char* p, char c)
{
    using classes::gather, classes::in_range;
    const auto byte = static_cast<unsigned char>(c);
    std::uint64_t mask = 0;
    for (unsigned i = 0; i < 64; i += 8)
        mask |= gather(in_range(word_at(p + i), byte, byte)) << i;
    return mask;
}

#endif

} // namespace console
