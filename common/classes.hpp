// Which of 64 bytes of text are decimal digits, signs, or neither those
// nor white space, and which are one given byte, as one bit a byte, so that
// a reader finds where each number in them starts and ends with a few bit
// operations instead of a test of every byte.
//
// Each instruction set has a set of classes of its own, with the same two
// calls: classify(p) and equal(p, c).
//   Sse2Classes     16 bytes at a time; every x86-64 has SSE2.
//   Avx2Classes     32 at a time (x86-64 with AVX2).
//   Avx512Classes   64 at a time, each class straight into a mask register
//                   (x86-64 with AVX-512BW).
//   Simd128Classes  16 at a time, with WebAssembly's 128-bit SIMD.
//   PortableClasses a word of 8 bytes at a time in plain C++, on either
//                   byte order: every other processor, and any build with
//                   CONSOLE_PORTABLE defined.
// The x86-64 ones beyond SSE2 are compiled for their instructions alone
// (a target attribute), so that one build holds them all and the
// processor that runs it picks one (cpu_kernels.hpp). NativeClasses names
// the best that the build may use without asking the processor.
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
#if CONSOLE_SSE2 && defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define CONSOLE_X86_KERNELS 1
#include <immintrin.h>
#else
#define CONSOLE_X86_KERNELS 0
#endif
#if defined(__wasm_simd128__) && !defined(CONSOLE_PORTABLE)
#define CONSOLE_SIMD128 1
#include <wasm_simd128.h>
#else
#define CONSOLE_SIMD128 0
#endif

namespace console {

// Bit i stands for the byte at p + i.
struct ByteClasses {
    std::uint64_t digits = 0; // '0' to '9'
    std::uint64_t signs = 0; // '+' and '-'
    // Neither of those nor white space (' ' and '\t' to '\r', as isspace
    // sees them in the C locale): a letter, a zero byte, a byte above 127.
    std::uint64_t others = 0;
};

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

struct PortableClasses {
    static ByteClasses classify(const char* p)
    {
        using classes::gather, classes::in_range;
        ByteClasses c;
        for (unsigned i = 0; i < 64; i += 8) {
            const std::uint64_t word = word_at(p + i);
            const std::uint64_t digits = in_range(word, '0', '9');
            const std::uint64_t signs = in_range(word, '+', '+') | in_range(word, '-', '-');
            const std::uint64_t spaces = in_range(word, ' ', ' ') | in_range(word, '\t', '\r');
            c.digits |= gather(digits) << i;
            c.signs |= gather(signs) << i;
            c.others |= gather(~(digits | signs | spaces) & classes::tops) << i;
        }
        return c;
    }

    // Bit i set where the byte at p + i is c, an ASCII character.
    static std::uint64_t equal(const char* p, char c)
    {
        using classes::gather, classes::in_range;
        const auto byte = static_cast<unsigned char>(c);
        std::uint64_t mask = 0;
        for (unsigned i = 0; i < 64; i += 8)
            mask |= gather(in_range(word_at(p + i), byte, byte)) << i;
        return mask;
    }
};

#if CONSOLE_SSE2

struct Sse2Classes {
    // A byte's bit where it lies from lo to hi, in one signed compare: the
    // range is moved down to start at -128.
    static __m128i in_range(__m128i v, char lo, char hi)
    {
        const auto shift = static_cast<char>(-128 - lo);
        return _mm_cmplt_epi8(
            _mm_add_epi8(v, _mm_set1_epi8(shift)), _mm_set1_epi8(static_cast<char>(hi + 1 + shift)));
    }

    // The 16 bits of a mask, which the int that holds them has room for.
    static std::uint64_t bits(__m128i m)
    {
        return static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(m)));
    }

    static ByteClasses classify(const char* p)
    {
        ByteClasses c;
        for (unsigned i = 0; i < 64; i += 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
            const __m128i digits = in_range(v, '0', '9');
            const __m128i signs =
                _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('+')), _mm_cmpeq_epi8(v, _mm_set1_epi8('-')));
            const __m128i spaces =
                _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8(' ')), in_range(v, '\t', '\r'));
            c.digits |= bits(digits) << i;
            c.signs |= bits(signs) << i;
            c.others |= bits(_mm_or_si128(_mm_or_si128(digits, signs), spaces)) << i;
        }
        c.others = ~c.others;
        return c;
    }

    static std::uint64_t equal(const char* p, char c)
    {
        std::uint64_t mask = 0;
        for (unsigned i = 0; i < 64; i += 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
            mask |= bits(_mm_cmpeq_epi8(v, _mm_set1_epi8(c))) << i;
        }
        return mask;
    }
};

#endif

#if CONSOLE_X86_KERNELS

// What the wider sets of classes are compiled for: the instructions of
// their vectors, and the bit counts that the code around them uses
// (POPCNT, and BMI's TZCNT), which every processor with AVX2 has.
#define CONSOLE_TARGET_AVX2 [[gnu::target("avx2,bmi,bmi2,popcnt")]]
#define CONSOLE_TARGET_AVX512 [[gnu::target("avx512f,avx512bw,avx2,bmi,bmi2,popcnt")]]

struct Avx2Classes {
    CONSOLE_TARGET_AVX2 static __m256i in_range(__m256i v, char lo, char hi)
    {
        const auto shift = static_cast<char>(-128 - lo);
        return _mm256_cmpgt_epi8(
            _mm256_set1_epi8(static_cast<char>(hi + 1 + shift)), _mm256_add_epi8(v, _mm256_set1_epi8(shift)));
    }

    CONSOLE_TARGET_AVX2 static std::uint64_t bits(__m256i m)
    {
        return static_cast<std::uint64_t>(static_cast<unsigned>(_mm256_movemask_epi8(m)));
    }

    CONSOLE_TARGET_AVX2 static ByteClasses classify(const char* p)
    {
        ByteClasses c;
        for (unsigned i = 0; i < 64; i += 32) {
            const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i));
            const __m256i digits = in_range(v, '0', '9');
            const __m256i signs = _mm256_or_si256(
                _mm256_cmpeq_epi8(v, _mm256_set1_epi8('+')), _mm256_cmpeq_epi8(v, _mm256_set1_epi8('-')));
            const __m256i spaces =
                _mm256_or_si256(_mm256_cmpeq_epi8(v, _mm256_set1_epi8(' ')), in_range(v, '\t', '\r'));
            c.digits |= bits(digits) << i;
            c.signs |= bits(signs) << i;
            c.others |= bits(_mm256_or_si256(_mm256_or_si256(digits, signs), spaces)) << i;
        }
        c.others = ~c.others;
        return c;
    }

    CONSOLE_TARGET_AVX2 static std::uint64_t equal(const char* p, char c)
    {
        std::uint64_t mask = 0;
        for (unsigned i = 0; i < 64; i += 32) {
            const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i));
            mask |= bits(_mm256_cmpeq_epi8(v, _mm256_set1_epi8(c))) << i;
        }
        return mask;
    }
};

struct Avx512Classes {
    // Bytes from lo to hi: below hi - lo + 1 once lo is taken away, unsigned.
    CONSOLE_TARGET_AVX512 static __mmask64 in_range(__m512i v, char lo, char hi)
    {
        return _mm512_cmple_epu8_mask(_mm512_sub_epi8(v, _mm512_set1_epi8(lo)), _mm512_set1_epi8(hi - lo));
    }

    CONSOLE_TARGET_AVX512 static ByteClasses classify(const char* p)
    {
        const __m512i v = _mm512_loadu_si512(p);
        const __mmask64 digits = in_range(v, '0', '9');
        const __mmask64 signs = _mm512_cmpeq_epi8_mask(v, _mm512_set1_epi8('+')) |
            _mm512_cmpeq_epi8_mask(v, _mm512_set1_epi8('-'));
        const __mmask64 spaces = _mm512_cmpeq_epi8_mask(v, _mm512_set1_epi8(' ')) | in_range(v, '\t', '\r');
        return {digits, signs, ~(digits | signs | spaces)};
    }

    CONSOLE_TARGET_AVX512 static std::uint64_t equal(const char* p, char c)
    {
        return _mm512_cmpeq_epi8_mask(_mm512_loadu_si512(p), _mm512_set1_epi8(c));
    }
};

#endif

#if CONSOLE_SIMD128

struct Simd128Classes {
    static v128_t in_range(v128_t v, char lo, char hi)
    {
        return wasm_u8x16_le(
            wasm_i8x16_sub(v, wasm_i8x16_splat(lo)), wasm_i8x16_splat(static_cast<char>(hi - lo)));
    }

    static std::uint64_t bits(v128_t m) { return static_cast<std::uint64_t>(wasm_i8x16_bitmask(m)); }

    static ByteClasses classify(const char* p)
    {
        ByteClasses c;
        for (unsigned i = 0; i < 64; i += 16) {
            const v128_t v = wasm_v128_load(p + i);
            const v128_t digits = in_range(v, '0', '9');
            const v128_t signs = wasm_v128_or(
                wasm_i8x16_eq(v, wasm_i8x16_splat('+')), wasm_i8x16_eq(v, wasm_i8x16_splat('-')));
            const v128_t spaces =
                wasm_v128_or(wasm_i8x16_eq(v, wasm_i8x16_splat(' ')), in_range(v, '\t', '\r'));
            c.digits |= bits(digits) << i;
            c.signs |= bits(signs) << i;
            c.others |= bits(wasm_v128_or(wasm_v128_or(digits, signs), spaces)) << i;
        }
        c.others = ~c.others;
        return c;
    }

    static std::uint64_t equal(const char* p, char c)
    {
        std::uint64_t mask = 0;
        for (unsigned i = 0; i < 64; i += 16)
            mask |= bits(wasm_i8x16_eq(wasm_v128_load(p + i), wasm_i8x16_splat(c))) << i;
        return mask;
    }
};

#endif

#if CONSOLE_SSE2
using NativeClasses = Sse2Classes;
#elif CONSOLE_SIMD128
using NativeClasses = Simd128Classes;
#else
using NativeClasses = PortableClasses;
#endif

} // namespace console
