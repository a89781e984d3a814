// The few system calls the console layer needs, for POSIX and for Windows
// side by side, and nothing else: each platform's quirks stop here.
//
// Relies on: the POSIX read/write/lseek/pread family, or the Windows C
// runtime's _read/_write/_lseeki64 on descriptors switched to binary.
#pragma once

#include <cstddef>
#include <cstdint>

#ifdef _WIN32
#include <climits>
#include <fcntl.h>
#include <io.h>
#include <stdio.h> // SEEK_CUR
#else
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace console::sys {

#ifdef _WIN32
// The runtime's text mode is done by the console layer itself: a newline
// goes out as CR LF, CR LF comes in as a newline, and Ctrl-Z ends the input.
inline constexpr bool crlf = true;
inline void binary(int fd) { _setmode(fd, _O_BINARY); }
inline long long read(int fd, char* p, std::size_t n)
{
    return _read(fd, p, static_cast<unsigned>(n < INT_MAX ? n : INT_MAX));
}
inline long long write(int fd, const char* p, std::size_t n)
{
    return _write(fd, p, static_cast<unsigned>(n < (1U << 30) ? n : (1U << 30)));
}
inline void seek_back(int fd, std::size_t n) { _lseeki64(fd, -static_cast<long long>(n), SEEK_CUR); }
// Windows reads every line into memory.
inline long long file_position(int /*fd*/) { return -1; }
inline long long read_at(int /*fd*/, char* /*p*/, std::size_t /*n*/, long long /*offset*/) { return -1; }
inline void advise_large(void* /*p*/, std::size_t /*n*/) {}
#else
inline constexpr bool crlf = false;
inline void binary(int /*fd*/) {}
inline long long read(int fd, char* p, std::size_t n) { return ::read(fd, p, n); }
inline long long write(int fd, const char* p, std::size_t n) { return ::write(fd, p, n); }
inline void seek_back(int fd, std::size_t n) { lseek(fd, -static_cast<off_t>(n), SEEK_CUR); }

// Where a regular file open on fd stands, or -1 for anything else.
inline long long file_position(int fd)
{
    struct stat st {};
    return fstat(fd, &st) == 0 && S_ISREG(st.st_mode) ? lseek(fd, 0, SEEK_CUR) : -1;
}

inline long long read_at(int fd, char* p, std::size_t n, long long offset)
{
    return pread(fd, p, n, static_cast<off_t>(offset));
}

// Large buffers fill faster with huge pages: far fewer page faults.
inline void advise_large(void* p, std::size_t n)
{
#ifdef MADV_HUGEPAGE
    if (n >= (std::size_t{2} << 20))
        madvise(static_cast<char*>(p) - reinterpret_cast<std::uintptr_t>(p) % 4096, n, MADV_HUGEPAGE);
#endif
}
#endif

} // namespace console::sys
