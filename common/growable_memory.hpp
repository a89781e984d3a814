// Memory that grows without copying what it holds, where the system
// allows: for the text of a line, which can be far larger than any buffer.
//
// grow(p, size, new_size) gives the block, moved or not, or nullptr with p
// unchanged; a null p of size 0 is the start. free_growable gives it back.
// Like malloc's, the memory is counted when it is asked for, so that the
// system can refuse a line far beyond what it has, rather than fail later.
//
// Relies on: Linux's mmap and mremap (page tables move, never bytes); on
// WASI, the memory's own growth at its end; elsewhere realloc.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#ifdef __linux__
#include <sys/mman.h>
#endif

namespace console::sys {

#if defined(__linux__)
inline constexpr std::size_t huge_page = std::size_t{2} << 20;
inline char* grow(char* p, std::size_t size, std::size_t new_size)
{
    void* grown = p == nullptr
        ? mmap(nullptr, new_size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0)
        : mremap(p, size, new_size, MREMAP_MAYMOVE);
    if (grown == MAP_FAILED)
        return nullptr;
    // Huge pages, asked for before the first touch, once the block can hold
    // one (2 MiB): far fewer page faults.
    if (new_size >= huge_page)
        madvise(grown, new_size, MADV_HUGEPAGE);
    return static_cast<char*>(grown);
}
inline void free_growable(char* p, std::size_t size)
{
    if (p != nullptr)
        munmap(p, size);
}
#elif defined(__wasi__)
// A WebAssembly program's memory is one block that only grows, by pages of
// 64 KiB. The growable block lies at its end and grows in place; it moves
// (once) only where something else has grown the memory since. This keeps
// a general allocator, most of the bytes of a small program, out of it.
inline constexpr std::size_t wasm_page = 65536;
inline std::size_t pages(std::size_t bytes) { return bytes / wasm_page + (bytes % wasm_page != 0 ? 1 : 0); }
inline char* grow(char* p, std::size_t size, std::size_t new_size)
{
    const std::size_t end = __builtin_wasm_memory_size(0) * wasm_page;
    const bool at_end = p != nullptr && reinterpret_cast<std::size_t>(p) + pages(size) * wasm_page == end;
    const std::size_t more = pages(new_size) - (at_end ? pages(size) : 0);
    if (__builtin_wasm_memory_grow(0, more) == SIZE_MAX)
        return nullptr;
    char* const block = at_end ? p : reinterpret_cast<char*>(end);
    if (!at_end && p != nullptr)
        std::copy(p, p + size, block);
    return block;
}
// The memory cannot shrink; it goes with the program.
inline void free_growable(char* /*p*/, std::size_t /*size*/) {}
#else
inline char* grow(char* p, std::size_t /*size*/, std::size_t new_size)
{
    return static_cast<char*>(std::realloc(p, new_size));
}
inline void free_growable(char* p, std::size_t /*size*/) { std::free(p); }
#endif

} // namespace console::sys
