// The console layer's read, write, seek and wait hooks for a program run
// by driver.hpp: its standard streams, served from memory.
#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <string_view>

#include "driver.hpp"

// The program's reads, writes and seeks, served from memory, and cut into
// the pieces that the input asks for; a refused call is ready at once when
// tried again.
long long fuzz_read(int fd, char* p, std::size_t n)
{
    fuzz::Streams& s = fuzz::streams;
    const long long size = fd == 0 ? s.reads.take(n) : (errno = EBADF, -1);
    if (size < 0)
        return -1;
    const std::size_t got = std::min(static_cast<std::size_t>(size), s.input.size() - s.offset);
    std::memcpy(p, s.input.data() + s.offset, got);
    s.offset += got;
    return static_cast<long long>(got);
}

// Writes a start of the two blocks taken as one, as much as the next write
// size allows: a cut may fall anywhere, in the first block too.
long long fuzz_write(int fd, std::string_view first, std::string_view second)
{
    fuzz::Streams& s = fuzz::streams;
    if (fd == 2) {
        s.err.append(first).append(second);
        return static_cast<long long>(first.size() + second.size());
    }
    const long long size = fd == 1 ? s.writes.take(first.size() + second.size()) : (errno = EBADF, -1);
    if (size < 0)
        return -1;
    // As a file that cannot grow past the limit: a write that reaches it is
    // cut short there, and the next one fails.
    if (s.out.size() >= fuzz::output_limit) {
        errno = EPERM;
        return -1;
    }
    const std::size_t put = std::min(static_cast<std::size_t>(size), fuzz::output_limit - s.out.size());
    s.out.append(first.substr(0, put)).append(second.substr(0, put - std::min(put, first.size())));
    return static_cast<long long>(put);
}

long long fuzz_seek(int fd, long long by)
{
    fuzz::Streams& s = fuzz::streams;
    if (fd != 0 || !s.file) {
        errno = ESPIPE;
        return -1;
    }
    s.offset = static_cast<std::size_t>(static_cast<long long>(s.offset) + by);
    return static_cast<long long>(s.offset);
}

void fuzz_wait(int /*fd*/, bool /*to_write*/) {}
