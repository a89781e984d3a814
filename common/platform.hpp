// The few system calls the console layer needs, for POSIX, Windows and
// WebAssembly with WASI side by side, and nothing else: each platform's
// quirks stop here.
//
// Relies on: POSIX read, write, writev, lseek and poll (WASI's C library
// has them all, over the runtime's fd_read, fd_write, fd_seek and
// poll_oneoff, which is called straight), or the Windows C runtime's
// _read, _write and _lseeki64 on descriptors switched to binary.
//
// Build-time settings, for tests that need the unusual within reach:
// CONSOLE_CRLF=1 does Windows' line ends on any platform, and
// CONSOLE_READ_HOOK, CONSOLE_WRITE_HOOK, CONSOLE_SEEK_HOOK and
// CONSOLE_WAIT_HOOK name functions, with the signatures of read,
// write_some (without its count of copies), seek and wait_until_ready
// below, that take the place of the system's.
#pragma once

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#ifdef _WIN32
#include <climits>
#include <fcntl.h>
#include <io.h>
#include <stdio.h> // SEEK_CUR
#else
#include <poll.h>
#include <sys/uio.h>
#include <unistd.h>
#endif
#ifdef __linux__
#include <fcntl.h>
#include <sys/mman.h>
#endif
#ifdef __wasi__
#include <wasi/api.h>
#endif

#ifndef CONSOLE_CRLF
#ifdef _WIN32
#define CONSOLE_CRLF 1
#else
#define CONSOLE_CRLF 0
#endif
#endif

#ifdef CONSOLE_READ_HOOK
long long CONSOLE_READ_HOOK(int fd, char* p, std::size_t n);
#endif
#ifdef CONSOLE_WRITE_HOOK
long long CONSOLE_WRITE_HOOK(int fd, std::string_view first, std::string_view second);
#endif
#ifdef CONSOLE_SEEK_HOOK
long long CONSOLE_SEEK_HOOK(int fd, long long by);
#endif
#ifdef CONSOLE_WAIT_HOOK
void CONSOLE_WAIT_HOOK(int fd, bool to_write);
#endif

// Keeps a function that is seldom called out of the code that calls it, so
// that the common case there stays small enough to be inlined.
#if defined(_MSC_VER) && !defined(__clang__)
#define CONSOLE_OUT_OF_LINE __declspec(noinline)
#else
#define CONSOLE_OUT_OF_LINE [[gnu::noinline]]
#endif

namespace console::sys {

// Windows' text mode is done by the console layer itself, on streams
// switched to binary: a newline goes out as CR LF, CR LF comes in as a
// newline, and Ctrl-Z ends the input. Done there, it keeps file offsets
// exact and lets large blocks pass through unchanged.
inline constexpr bool crlf = CONSOLE_CRLF != 0;

#ifdef _WIN32
inline void binary(int fd) { _setmode(fd, _O_BINARY); }
inline long long system_read(int fd, char* p, std::size_t n)
{
    return _read(fd, p, static_cast<unsigned>(std::min<std::size_t>(n, INT_MAX)));
}
// The runtime writes one block a call: the first, or the second when the
// first is empty, which is a start of the blocks taken as one.
inline long long system_write(int fd, std::string_view first, std::string_view second, std::size_t /*times*/)
{
    const std::string_view block = first.empty() ? second : first;
    return _write(fd, block.data(), static_cast<unsigned>(std::min<std::size_t>(block.size(), 1U << 30)));
}
inline long long system_seek(int fd, long long by) { return _lseeki64(fd, by, SEEK_CUR); }
// The runtime's descriptors always block.
inline void wait_until_ready(int /*fd*/, bool /*to_write*/) {}
#else
inline void binary(int /*fd*/) {}
inline long long system_read(int fd, char* p, std::size_t n) { return ::read(fd, p, n); }
// One part for the first block, and one for each copy of the second, up
// to as many as one call takes.
inline long long system_write(int fd, std::string_view first, std::string_view second, std::size_t times)
{
    iovec parts[1 + 64]; // well below any system's IOV_MAX
    int count = 0;
    if (!first.empty())
        parts[count++] = {const_cast<char*>(first.data()), first.size()};
    for (std::size_t i = 0; i < times && count < static_cast<int>(std::size(parts)); ++i)
        parts[count++] = {const_cast<char*>(second.data()), second.size()};
    return writev(fd, parts, count);
}
inline long long system_seek(int fd, long long by) { return lseek(fd, static_cast<off_t>(by), SEEK_CUR); }

// Waits until a descriptor that refused a call for now (EAGAIN: it was
// set non-blocking by whoever shares it) can be read, or written, or has
// hung up.
inline void wait_until_ready(int fd, bool to_write)
{
#if defined(CONSOLE_WAIT_HOOK)
    CONSOLE_WAIT_HOOK(fd, to_write);
#elif defined(__wasi__)
    // The runtime's own call for one descriptor: WASI's poll() translates
    // any number of them, in more code than the rest of a program.
    __wasi_subscription_t wait{};
    const auto waited = static_cast<__wasi_fd_t>(fd);
    if (to_write) {
        wait.u.tag = __WASI_EVENTTYPE_FD_WRITE;
        wait.u.u.fd_write.file_descriptor = waited;
    } else {
        wait.u.tag = __WASI_EVENTTYPE_FD_READ;
        wait.u.u.fd_read.file_descriptor = waited;
    }
    __wasi_event_t event;
    __wasi_size_t events = 0;
    while (__wasi_poll_oneoff(&wait, &event, 1, &events) == __WASI_ERRNO_INTR) {}
#else
    pollfd ready{fd, static_cast<short>(to_write ? POLLOUT : POLLIN), 0};
    while (poll(&ready, 1, -1) < 0 && errno == EINTR) {}
#endif
}

#endif

// Memory that grows without copying what it holds where the system allows:
// grow(p, size, new_size) gives the block, moved or not, or nullptr with p
// unchanged; a null p of size 0 is the start. free_growable gives it back.
// Like malloc's, the memory is counted when it is asked for, so that the
// system can refuse a line far beyond what it has, rather than fail later.
#if defined(__linux__)
inline char* grow(char* p, std::size_t size, std::size_t new_size)
{
    void* grown = p == nullptr
        ? mmap(nullptr, new_size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0)
        : mremap(p, size, new_size, MREMAP_MAYMOVE);
    if (grown == MAP_FAILED)
        return nullptr;
    // Huge pages, asked for before the first touch: far fewer page faults.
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

// Moves the offset of fd by `by` bytes; the new offset, or -1 where fd has
// none (a pipe, a terminal).
inline long long seek(int fd, long long by)
{
#ifdef CONSOLE_SEEK_HOOK
    return CONSOLE_SEEK_HOOK(fd, by);
#else
    return system_seek(fd, by);
#endif
}

inline void seek_back(int fd, std::size_t n) { seek(fd, -static_cast<long long>(n)); }

// Whether fd can go back to bytes already read (a file), or not (a pipe, a
// terminal).
inline bool seekable(int fd) { return seek(fd, 0) >= 0; }

// Asks a pipe to hold a megabyte, as much as the system lets anyone ask
// for, where it holds 64 KiB: a long input then comes in with far fewer
// waits for its writer. Nothing where fd is not a pipe, where the system
// says no, or on systems that have no such call.
inline void widen_pipe([[maybe_unused]] int fd)
{
#if defined(F_SETPIPE_SZ) && !defined(CONSOLE_READ_HOOK)
    fcntl(fd, F_SETPIPE_SZ, 1 << 20);
#endif
}

inline long long read(int fd, char* p, std::size_t n)
{
#ifdef CONSOLE_READ_HOOK
    return CONSOLE_READ_HOOK(fd, p, n);
#else
    return system_read(fd, p, n);
#endif
}

// Writes a start of the first block and then the second, `times` times
// over, taken as one, in one call: all of them, part of
// them, or nothing, with errno set, as a pipe that is nearly full takes
// them. A hook takes the second block once.
inline long long write_some(int fd, std::string_view first, std::string_view second, std::size_t times)
{
    if (times == 0)
        second = {};
#ifdef CONSOLE_WRITE_HOOK
    static_cast<void>(times);
    return CONSOLE_WRITE_HOOK(fd, first, second);
#else
    return system_write(fd, first, second, times);
#endif
}

// Reads what has come, up to n bytes, and waits for it when a non-blocking
// descriptor has nothing yet; a signal is no reason to stop. Gives the
// count read, 0 at the end of input, or -1 with errno set on an error.
inline long long read_some(int fd, char* p, std::size_t n)
{
    for (;;) {
        const long long got = read(fd, p, n);
        if (got >= 0)
            return got;
        if (errno == EAGAIN || errno == EWOULDBLOCK)
            wait_until_ready(fd, false);
        else if (errno != EINTR)
            return -1;
    }
}

// After a write that put nothing: 0 when it can be tried again (it was
// interrupted, or refused for now, and fd is ready again), else the error.
inline int write_failed(int fd, long long put)
{
    if (put == 0)
        return EIO; // a write that takes nothing would take nothing forever
    if (errno == EAGAIN || errno == EWOULDBLOCK) {
        wait_until_ready(fd, true);
        return 0;
    }
    return errno == EINTR ? 0 : errno;
}

// Writes all of the first block and then the second, `times` times over,
// waiting whenever a non-blocking descriptor can take no more for now.
// Gives 0, or the error that stopped it.
CONSOLE_OUT_OF_LINE inline int write_all(
    int fd, std::string_view first, std::string_view second = {}, std::size_t times = 1)
{
    if (second.empty())
        times = 0;
    while (!first.empty() || times != 0) {
        const long long put = write_some(fd, first, second, times);
        if (put > 0) {
            auto done = static_cast<std::size_t>(put); // no more than asked for
            const std::size_t of_first = std::min(done, first.size());
            first.remove_prefix(of_first);
            done -= of_first;
            if (done != 0) { // whole copies of the second block, then the rest of one begun
                times -= done / second.size();
                if (const std::size_t begun = done % second.size(); begun != 0) {
                    first = {second.data() + begun, second.size() - begun};
                    --times;
                }
            }
        } else if (const int error = write_failed(fd, put); error != 0) {
            return error;
        }
    }
    return 0;
}

} // namespace console::sys
