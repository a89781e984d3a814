// The byte classes of byte_classes.hpp with WebAssembly's 128-bit SIMD, 16
// bytes at a time. CONSOLE_SIMD128 is 1 where the build may use it; every
// current browser engine and Node.js run it. CONSOLE_PORTABLE leaves it
// out.
//
// Relies on: byte_classes.hpp for what the classes are; clang's
// wasm_simd128.h.
#pragma once

#include <cstddef>
#include <cstdint>

#include "byte_classes.hpp"

#if defined(__wasm_simd128__) && !defined(CONSOLE_PORTABLE)
#define CONSOLE_SIMD128 1
#include <wasm_simd128.h>
#else
#define CONSOLE_SIMD128 0
#endif

namespace console {

#if CONSOLE_SIMD128

struct Simd128Classes {
    static constexpr const char* name = "simd128";

    static v128_t in_range(v128_t v, char lo, char hi)
    {
        return wasm_u8x16_le(
            wasm_i8x16_sub(v, wasm_i8x16_splat(lo)), wasm_i8x16_splat(static_cast<char>(hi - lo)));
    }

    static std::uint64_t bits(v128_t m) { return static_cast<std::uint64_t>(wasm_i8x16_bitmask(m)); }

    static ByteClasses classify(const char* p)
    {
        ByteClasses c;
        for (unsigned i = 0; i < window; i += 16) {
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
        for (unsigned i = 0; i < window; i += 16)
            mask |= bits(wasm_i8x16_eq(wasm_v128_load(p + i), wasm_i8x16_splat(c))) << i;
        return mask;
    }
};

#endif

} // namespace console
