// The scan of a block for numbers (number_window.hpp), compiled once for
// each set of instructions that the build may meet, and the one that the
// processor running the program has, chosen at the first scan.
//
// On x86-64 with GCC or clang the build holds four kernels: SSE2, which
// every x86-64 has; SSE2 with POPCNT (x86-64-v2); AVX2 with BMI
// (x86-64-v3); and AVX-512BW. Elsewhere it holds one, with the best byte
// classes that the build may use without asking the processor
// (NativeClasses). A build with CONSOLE_KERNEL defined as a kernel's place
// in kernels::all uses that one wherever it runs, so that tests run each
// kernel on any processor that has it.
//
// Relies on: number_window.hpp for the scan; byte_classes*.hpp for the
// classes of each instruction set; attributes.hpp for the targets; the
// compiler's __builtin_cpu_supports on x86-64.
#pragma once

#include <cstddef>
#include <cstdint>

#include "attributes.hpp"
#include "byte_classes.hpp"
#include "byte_classes_simd128.hpp"
#include "byte_classes_x86.hpp"
#include "number_window.hpp"

namespace console {

#if CONSOLE_SSE2
using NativeClasses = Sse2Classes;
#elif CONSOLE_SIMD128
using NativeClasses = Simd128Classes;
#else
using NativeClasses = PortableClasses;
#endif

using ScanNumbers = BlockNumbers (*)(const char* p, std::size_t n, std::int32_t most, std::int32_t key);

namespace kernels {

// A kernel, its name, and whether this processor can run it.
struct Kernel {
    const char* name;
    ScanNumbers scan;
    bool (*runs)();
};

inline BlockNumbers native_scan(const char* p, std::size_t n, std::int32_t most, std::int32_t key)
{
    return scan_numbers<NativeClasses>(p, n, most, key);
}

inline bool always() { return true; }

#if CONSOLE_X86_KERNELS

CONSOLE_TARGET_POPCNT inline BlockNumbers popcnt_scan(
    const char* p, std::size_t n, std::int32_t most, std::int32_t key)
{
    return scan_numbers<Sse2Classes>(p, n, most, key);
}

CONSOLE_TARGET_AVX2 inline BlockNumbers avx2_scan(
    const char* p, std::size_t n, std::int32_t most, std::int32_t key)
{
    return scan_numbers<Avx2Classes>(p, n, most, key);
}

CONSOLE_TARGET_AVX512 inline BlockNumbers avx512_scan(
    const char* p, std::size_t n, std::int32_t most, std::int32_t key)
{
    return scan_numbers<Avx512Classes>(p, n, most, key);
}

inline bool has_popcnt() { return __builtin_cpu_supports("popcnt") && __builtin_cpu_supports("sse4.2"); }
inline bool has_avx2()
{
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") &&
        __builtin_cpu_supports("bmi2") && has_popcnt();
}
inline bool has_avx512()
{
    return __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512f") && has_avx2();
}

// Best last.
inline const Kernel all[] = {
    {NativeClasses::name, native_scan, always},
    {"popcnt", popcnt_scan, has_popcnt},
    {"avx2", avx2_scan, has_avx2},
    {"avx512", avx512_scan, has_avx512},
};

// The kernel for this processor: the one CONSOLE_KERNEL names, or else
// the best that it runs.
inline ScanNumbers choose()
{
#ifdef CONSOLE_KERNEL
    return all[CONSOLE_KERNEL].scan;
#else
    __builtin_cpu_init();
    ScanNumbers best = native_scan;
    for (const Kernel& kernel : all)
        best = kernel.runs() ? kernel.scan : best;
    return best;
#endif
}

#else

inline const Kernel all[] = {{NativeClasses::name, native_scan, always}};

#endif

} // namespace kernels

// Counts the whole numbers of a block, as scan_numbers does, with the
// kernel for this processor, chosen at the first call: a program that
// never scans a whole window pays nothing for the choice.
inline BlockNumbers scan_block(const char* p, std::size_t n, std::int32_t most, std::int32_t key)
{
#if CONSOLE_X86_KERNELS
    static ScanNumbers chosen = nullptr;
    if (chosen == nullptr) [[unlikely]]
        chosen = kernels::choose();
    return chosen(p, n, most, key);
#else
    return kernels::native_scan(p, n, most, key);
#endif
}

} // namespace console
