// The byte classes of byte_classes.hpp with the vectors of x86-64: SSE2,
// which every x86-64 has, 16 bytes at a time; AVX2, 32 at a time; and
// AVX-512BW, 64 at a time, each class straight into a mask register.
//
// CONSOLE_SSE2 is 1 where the build may use SSE2 without asking the
// processor, and CONSOLE_X86_KERNELS where GCC or clang builds for x86-64:
// the wider sets are then compiled for their instructions alone (a target
// attribute), so that one build holds them all and the processor that runs
// it picks one (cpu_kernels.hpp). CONSOLE_PORTABLE leaves them all out.
//
// Relies on: byte_classes.hpp for what the classes are; attributes.hpp for
// the targets; the compilers' intrinsics.
#pragma once

#include <cstddef>
#include <cstdint>

#include "attributes.hpp"
#include "byte_classes.hpp"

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

namespace console {

#if CONSOLE_SSE2

struct Sse2Classes {
    static constexpr const char* name = "sse2";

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
        for (unsigned i = 0; i < window; i += 16) {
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
        for (unsigned i = 0; i < window; i += 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
            mask |= bits(_mm_cmpeq_epi8(v, _mm_set1_epi8(c))) << i;
        }
        return mask;
    }
};

#endif

#if CONSOLE_X86_KERNELS

struct Avx2Classes {
    static constexpr const char* name = "avx2";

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
        for (unsigned i = 0; i < window; i += 32) {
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
        for (unsigned i = 0; i < window; i += 32) {
            const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i));
            mask |= bits(_mm256_cmpeq_epi8(v, _mm256_set1_epi8(c))) << i;
        }
        return mask;
    }
};

struct Avx512Classes {
    static constexpr const char* name = "avx512";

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

} // namespace console
