// Which of 64 bytes of text (a window) are decimal digits, signs, or
// neither those nor white space, and which are one given byte, as one bit
// a byte, so that a reader finds where each number in them starts and ends
// with a few bit operations instead of a test of every byte.
//
// Each instruction set has a set of classes of its own, with the same name,
// and the same two calls: classify(p) and equal(p, c).
//   PortableClasses a word of 8 bytes at a time in plain C++, on either
//                   byte order: here, for every processor.
//   Sse2Classes, Avx2Classes, Avx512Classes
//                   16, 32 and 64 bytes at a time (byte_classes_x86.hpp).
//   Simd128Classes  16 at a time, with WebAssembly's 128-bit SIMD
//                   (byte_classes_simd128.hpp).
// Which of them a build holds, and which one runs, is for cpu_kernels.hpp.
//
// Relies on: words.hpp for a word of 8 bytes in byte order, and its
// constant with a one in each byte.
#pragma once

#include <cstddef>
#include <cstdint>

#include "words.hpp"

namespace console {

// The bytes that one call classifies: a bit a byte in a 64-bit mask.
inline constexpr std::size_t window = 64;

// White space, as isspace sees it in the C locale: ' ' and '\t' to '\r'.
// The one definition: the reader of integers skips these, and the byte
// classes' test holds every set of classes to it, byte by byte.
inline constexpr bool is_space(int c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Bit i stands for the byte at p + i.
struct ByteClasses {
    std::uint64_t digits = 0; // '0' to '9'
    std::uint64_t signs = 0; // '+' and '-'
    // Neither of those nor white space (is_space): a letter, a zero byte,
    // a byte above 127.
    std::uint64_t others = 0;
};

namespace byte_classes {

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

} // namespace byte_classes

struct PortableClasses {
    static constexpr const char* name = "portable";

    static ByteClasses classify(const char* p)
    {
        using byte_classes::gather, byte_classes::in_range;
        ByteClasses c;
        for (unsigned i = 0; i < window; i += 8) {
            const std::uint64_t word = word_at(p + i);
            const std::uint64_t digits = in_range(word, '0', '9');
            const std::uint64_t signs = in_range(word, '+', '+') | in_range(word, '-', '-');
            const std::uint64_t spaces = in_range(word, ' ', ' ') | in_range(word, '\t', '\r');
            c.digits |= gather(digits) << i;
            c.signs |= gather(signs) << i;
            c.others |= gather(~(digits | signs | spaces) & byte_classes::tops) << i;
        }
        return c;
    }

    // Bit i set where the byte at p + i is c, an ASCII character.
    static std::uint64_t equal(const char* p, char c)
    {
        using byte_classes::gather, byte_classes::in_range;
        const auto byte = static_cast<unsigned char>(c);
        std::uint64_t mask = 0;
        for (unsigned i = 0; i < window; i += 8)
            mask |= gather(in_range(word_at(p + i), byte, byte)) << i;
        return mask;
    }
};

} // namespace console
