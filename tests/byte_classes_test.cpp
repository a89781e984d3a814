// The byte classes of every instruction set that the build holds, for
// every byte value: each of the 256 values at each of the 64 places of a
// window, among other bytes that change from window to window, classified
// by each set of classes, and matched with `equal` for each ASCII value,
// and compared with the classes as defined once, here, byte by byte. A set
// that took one more byte for a digit, a sign or white space would pass every number that the
// window table and the sweep hold; this sees it.
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "cpu_kernels.hpp"

namespace {

using console::window;

// The classes as defined: digits, signs, white space (console::is_space,
// which the reader of integers skips) and all else.
console::ByteClasses defined(const unsigned char* p)
{
    console::ByteClasses c;
    for (std::size_t i = 0; i < window; i++) {
        const std::uint64_t bit = std::uint64_t{1} << i;
        const unsigned char b = p[i];
        if (b >= '0' && b <= '9')
            c.digits |= bit;
        else if (b == '+' || b == '-')
            c.signs |= bit;
        else if (!console::is_space(b))
            c.others |= bit;
    }
    return c;
}

std::uint64_t equal_defined(const unsigned char* p, unsigned char c)
{
    std::uint64_t mask = 0;
    for (std::size_t i = 0; i < window; i++)
        mask |= std::uint64_t{p[i] == c} << i;
    return mask;
}

// Every value at every place, on the set of classes `Classes`; the number
// of windows where it differs from the definition, the first few told.
template <class Classes> int check()
{
    const char* const name = Classes::name;
    alignas(window) unsigned char bytes[window];
    std::uint32_t state = 12345; // the other bytes: a fixed pseudo-random sequence
    int failed = 0;
    for (unsigned value = 0; value < 256; value++) {
        for (unsigned place = 0; place < window; place++) {
            for (unsigned char& b : bytes) {
                state = state * 1103515245 + 12345;
                b = static_cast<unsigned char>(state >> 23);
            }
            bytes[place] = static_cast<unsigned char>(value);
            const auto* p = reinterpret_cast<const char*>(bytes);
            const console::ByteClasses got = Classes::classify(p);
            const console::ByteClasses want = defined(bytes);
            // `equal` is asked for ASCII characters alone (the reader asks
            // for digits): the byte put in, and the one after it.
            const auto equals = [&](unsigned char c) {
                return c > 127 || Classes::equal(p, static_cast<char>(c)) == equal_defined(bytes, c);
            };
            const bool same = got.digits == want.digits && got.signs == want.signs &&
                got.others == want.others && equals(static_cast<unsigned char>(value)) &&
                equals(bytes[(place + 1) % window]);
            if (!same && failed++ < 5)
                std::printf("FAIL %s: byte %u at place %u: digits %016llx signs %016llx others %016llx; "
                            "expected %016llx %016llx %016llx\n",
                    name, value, place, static_cast<unsigned long long>(got.digits),
                    static_cast<unsigned long long>(got.signs), static_cast<unsigned long long>(got.others),
                    static_cast<unsigned long long>(want.digits), static_cast<unsigned long long>(want.signs),
                    static_cast<unsigned long long>(want.others));
        }
    }
    std::printf("%s: %s\n", name, failed == 0 ? "every byte value at every place" : "FAILED");
    return failed;
}

} // namespace

int main()
{
    int failed = check<console::PortableClasses>();
#if CONSOLE_SSE2
    failed += check<console::Sse2Classes>();
#endif
#if CONSOLE_X86_KERNELS
    __builtin_cpu_init();
    if (console::kernels::has_avx2())
        failed += check<console::Avx2Classes>();
    else
        std::printf("avx2: not run, as this processor lacks its instructions\n");
    if (console::kernels::has_avx512())
        failed += check<console::Avx512Classes>();
    else
        std::printf("avx512: not run, as this processor lacks its instructions\n");
#endif
#if CONSOLE_SIMD128
    failed += check<console::Simd128Classes>();
#endif
    return failed == 0 ? 0 : 1;
}
