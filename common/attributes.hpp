// What the console layer asks of the compiler beside the language: where a
// function's code goes, and which instructions it may use.
//
//   CONSOLE_OUT_OF_LINE    never inlined: a function that is seldom called
//                          stays out of the code that calls it, so that the
//                          common case there is small enough to be inlined.
//   CONSOLE_ALWAYS_INLINE  always inlined, even into a function compiled
//                          for other instructions: the body of a kernel.
//   CONSOLE_TARGET_POPCNT, CONSOLE_TARGET_AVX2, CONSOLE_TARGET_AVX512
//                          compiled for the instructions of x86-64-v2, of
//                          AVX2 with BMI (x86-64-v3), and of AVX-512BW, on
//                          GCC and clang: the bit counts that the code
//                          around the vectors uses (POPCNT, BMI's TZCNT)
//                          come with each.
//
// Relies on: GCC's and clang's attributes, or MSVC's __declspec; elsewhere
// the hints are left out. The targets are used only where GCC or clang
// builds for x86-64.
#pragma once

#if defined(_MSC_VER) && !defined(__clang__)
#define CONSOLE_OUT_OF_LINE __declspec(noinline)
#define CONSOLE_ALWAYS_INLINE // MSVC builds one kernel, and inlines it as it sees fit
#elif defined(__GNUC__) || defined(__clang__)
#define CONSOLE_OUT_OF_LINE [[gnu::noinline]]
#define CONSOLE_ALWAYS_INLINE [[gnu::always_inline]]
#else
#define CONSOLE_OUT_OF_LINE
#define CONSOLE_ALWAYS_INLINE
#endif

#define CONSOLE_TARGET_POPCNT [[gnu::target("popcnt,sse4.2")]]
#define CONSOLE_TARGET_AVX2 [[gnu::target("avx2,bmi,bmi2,popcnt")]]
#define CONSOLE_TARGET_AVX512 [[gnu::target("avx512f,avx512bw,avx2,bmi,bmi2,popcnt")]]
