// Reads and writes that carry on where a single call stops short: a read
// or write may be cut short, interrupted by a signal, or refused for now
// by a descriptor that someone set non-blocking. Only a failure for good
// is an error, and it is given back, never dropped.
//
// Relies on: system_calls.hpp for the calls themselves, and for waiting
// until a descriptor is ready; attributes.hpp for what is kept out of
// line. There is no platform code here.
#pragma once

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <string_view>

#include "attributes.hpp"
#include "system_calls.hpp"

namespace console::sys {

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
