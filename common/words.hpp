// Eight bytes taken as one 64-bit word, for code that looks at every byte
// of a word at once: the first byte in the lowest place, on either byte
// order, and the constant that puts a byte in every place.
//
// Relies on: nothing but the language.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace console {

// A one in each byte of a word: times a byte, that byte in every place.
inline constexpr std::uint64_t ones = 0x0101010101010101;

// The 8 bytes at p as one word, the first byte in the lowest place, on
// either byte order. Taken a byte at a time, compilers still make it one
// load and a byte swap.
inline std::uint64_t word_at(const char* p)
{
    std::uint64_t word = 0;
    if constexpr (std::endian::native == std::endian::little)
        std::memcpy(&word, p, sizeof word);
    else
        for (std::size_t i = sizeof word; i-- > 0;)
            word = word << 8 | static_cast<unsigned char>(p[i]);
    return word;
}

} // namespace console
