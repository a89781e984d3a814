// The system calls that the console layer makes, for POSIX, Windows and
// WebAssembly with WASI side by side: each platform's quirks stop here.
// Every read, write and seek here is made once and reports what it did;
// carrying on after a short, interrupted or refused one is for
// retrying_io.hpp. The wait until a stream is ready alone is asked again
// when a signal cuts it short: it reports nothing, and its callers would
// only wait again.
//
// Relies on: POSIX read, writev, lseek, poll and (on Linux) fcntl; WASI's C
// library has them all, over the runtime's fd_read, fd_write and fd_seek,
// and poll_oneoff is called straight. On Windows, the C runtime's _read,
// _write and _lseeki64 on descriptors switched to binary.
//
// Build-time settings, for tests that need the unusual within reach:
// CONSOLE_CRLF=1 does Windows' line ends on any platform, and
// CONSOLE_READ_HOOK, CONSOLE_WRITE_HOOK, CONSOLE_SEEK_HOOK and
// CONSOLE_WAIT_HOOK name functions that take the place of the system's
// read, write_some (the second block once), seek and wait_until_ready.
#pragma once

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <iterator>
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

namespace console::sys {

// Windows' text mode is done by the console layer itself, on streams
// switched to binary: a newline goes out as CR LF, CR LF comes in as a
// newline, and Ctrl-Z ends the input. Done there, it keeps file offsets
// exact and lets large blocks pass through unchanged.
inline constexpr bool crlf = CONSOLE_CRLF != 0;

// The most copies of a block that one write takes, well below any
// system's IOV_MAX.
inline constexpr std::size_t copies_a_write = 64;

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
inline void system_wait(int /*fd*/, bool /*to_write*/) {}
#else
inline void binary(int /*fd*/) {}
inline long long system_read(int fd, char* p, std::size_t n) { return ::read(fd, p, n); }
// One part for the first block, and one for each copy of the second.
inline long long system_write(int fd, std::string_view first, std::string_view second, std::size_t times)
{
    iovec parts[1 + copies_a_write];
    int count = 0;
    if (!first.empty())
        parts[count++] = {const_cast<char*>(first.data()), first.size()};
    for (std::size_t i = 0; i < times && count < static_cast<int>(std::size(parts)); ++i)
        parts[count++] = {const_cast<char*>(second.data()), second.size()};
    return writev(fd, parts, count);
}
inline long long system_seek(int fd, long long by) { return lseek(fd, static_cast<off_t>(by), SEEK_CUR); }
inline void system_wait(int fd, bool to_write)
{
#ifdef __wasi__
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

// Reads up to n bytes into p: the count read, 0 at the end of input, or
// -1 with errno set.
inline long long read(int fd, char* p, std::size_t n)
{
#ifdef CONSOLE_READ_HOOK
    return CONSOLE_READ_HOOK(fd, p, n);
#else
    return system_read(fd, p, n);
#endif
}

// Writes a start of the first block and then the second, `times` times
// over (up to copies_a_write of them), taken as one, in one call: all of
// them, part of them, or nothing, with errno set, as a pipe that is
// nearly full takes them.
inline long long write_some(int fd, std::string_view first, std::string_view second, std::size_t times)
{
    if (times == 0)
        second = {};
#ifdef CONSOLE_WRITE_HOOK
    return CONSOLE_WRITE_HOOK(fd, first, second);
#else
    return system_write(fd, first, second, times);
#endif
}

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

// Waits until a descriptor that refused a call for now (EAGAIN: it was
// set non-blocking by whoever shares it) can be read, or written, or has
// hung up.
inline void wait_until_ready(int fd, bool to_write)
{
#ifdef CONSOLE_WAIT_HOOK
    CONSOLE_WAIT_HOOK(fd, to_write);
#else
    system_wait(fd, to_write);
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
#ifdef F_SETPIPE_SZ
    fcntl(fd, F_SETPIPE_SZ, 1 << 20);
#endif
}

} // namespace console::sys
