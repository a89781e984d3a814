// Runs a program's main in-process on one input, with standard input,
// standard output and standard error turned into memory files, and hands
// back what it wrote. Sanitizer reports still reach the real standard error.
//
// The first bytes of a fuzz input say how the program meets the rest:
//   byte 0, bit 0      the input comes through a pipe (1) or from a file (0)
//   byte 0, bits 1-3   how many read sizes follow
//   byte 0, bits 4-6   how many write sizes follow, after the read sizes
// Reads of standard input and writes of standard output then take at most
// the next size in turn, as a pipe fed in pieces or a slow reader would
// allow. A size of 0 is a call interrupted by a signal, and 255 a call
// refused for now (EAGAIN), as a non-blocking descriptor refuses it. The
// bytes after the sizes are the program's input.
#pragma once

#include <fcntl.h>
#include <sanitizer/common_interface_defs.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform.hpp" // the build's line ends, and the declarations of the hooks below

int program_main(); // the program's own main, renamed by the build

namespace fuzz {

// Standard output takes this much and no more: a large count then meets a
// write error instead of writing gigabytes, a path worth fuzzing in itself.
inline constexpr std::size_t output_limit = 4096;

// The line ends that the program under test writes and reads.
inline constexpr bool crlf = console::sys::crlf;

struct Run {
    std::string out;
    std::string err;
    int status;
    long long offset; // where the program left standard input, when a file; else -1
};

[[noreturn]] inline void violated(const char* property, std::string_view detail = {})
{
    std::fprintf(
        stderr, "property violated: %s %.*s\n", property, static_cast<int>(detail.size()), detail.data());
    std::abort();
}

inline void require(bool holds, const char* property, std::string_view detail = {})
{
    if (!holds)
        violated(property, detail);
}

// The sizes that reads or writes take in turn; empty: as large as asked.
class Pieces {
public:
    void reset(std::string_view sizes)
    {
        sizes_ = sizes;
        next_ = 0;
        refused_ = 0;
    }

    // How much of n the next call may take, or the error that it meets.
    long long take(std::size_t n)
    {
        if (sizes_.empty())
            return static_cast<long long>(n);
        const auto size = static_cast<unsigned char>(sizes_[next_++ % sizes_.size()]);
        // Refused every time, a call would never end; a whole turn is enough.
        if ((size == 0 || size == 255) && ++refused_ <= sizes_.size()) {
            errno = size == 0 ? EINTR : EAGAIN;
            return -1;
        }
        refused_ = 0;
        return static_cast<long long>(size == 0 || size == 255 ? n : std::min<std::size_t>(n, size));
    }

private:
    std::string_view sizes_;
    std::size_t next_ = 0;
    std::size_t refused_ = 0;
};

inline Pieces reads;
inline Pieces writes;

// The first `size` bytes of the file open on fd.
inline std::string contents(int fd, off_t size)
{
    std::string data(static_cast<std::size_t>(size), '\0');
    if (!data.empty() && pread(fd, data.data(), data.size(), 0) != static_cast<ssize_t>(data.size()))
        violated("read back the output");
    return data;
}

// Sets up the streams as the first bytes of `data` say, runs the program
// and hands back what it did; `input` is set to the program's input.
inline Run run_program(const std::uint8_t* data, std::size_t size, std::string_view& input)
{
    static const int in = memfd_create("stdin", 0);
    static const int err = memfd_create("stderr", 0);
    // A file that cannot grow past the limit: a write beyond it fails. Each
    // run writes it from the start, and only what it wrote is read back.
    static const int out = [] {
        const int fd = memfd_create("stdout", MFD_ALLOW_SEALING);
        if (fd < 0 || ftruncate(fd, output_limit) != 0 || fcntl(fd, F_ADD_SEALS, F_SEAL_GROW) != 0)
            violated("set up standard output");
        return fd;
    }();
    static const int real_out = dup(1);
    static const int real_err = [] {
        const int fd = dup(2);
        __sanitizer_set_report_fd(reinterpret_cast<void*>(static_cast<std::intptr_t>(fd)));
        return fd;
    }();

    input = std::string_view(reinterpret_cast<const char*>(data), size);
    const unsigned control = input.empty() ? 0 : static_cast<unsigned char>(input[0]);
    input.remove_prefix(std::min<std::size_t>(input.size(), 1));
    const bool through_pipe = (control & 1) != 0;
    const std::size_t read_sizes = std::min<std::size_t>((control >> 1) & 7, input.size());
    reads.reset(input.substr(0, read_sizes));
    input.remove_prefix(read_sizes);
    const std::size_t write_sizes = std::min<std::size_t>((control >> 4) & 7, input.size());
    writes.reset(input.substr(0, write_sizes));
    input.remove_prefix(write_sizes);

    for (const int fd : {in, err})
        if (ftruncate(fd, 0) != 0 || lseek(fd, 0, SEEK_SET) != 0)
            violated("reset a memory file");
    if (lseek(out, 0, SEEK_SET) != 0)
        violated("reset standard output");
    if (through_pipe) {
        int ends[2];
        if (pipe(ends) != 0 ||
            write(ends[1], input.data(), input.size()) != static_cast<ssize_t>(input.size()))
            violated("fill a pipe");
        close(ends[1]);
        dup2(ends[0], 0);
        close(ends[0]);
    } else {
        if (!input.empty() && pwrite(in, input.data(), input.size(), 0) != static_cast<ssize_t>(input.size()))
            violated("write the input");
        dup2(in, 0);
    }
    dup2(out, 1);
    dup2(err, 2);
    const int status = program_main();
    dup2(real_out, 1);
    dup2(real_err, 2);

    Run run{contents(out, lseek(out, 0, SEEK_CUR)), contents(err, lseek(err, 0, SEEK_CUR)), status,
        through_pipe ? -1 : lseek(in, 0, SEEK_CUR)};
    return run;
}

// What a program's whole standard output must be, given the output that its
// dialogue makes with "\n" line ends: the same with the platform's line
// ends, cut at the output limit with a write error when it is longer.
inline void require_output(const Run& run, std::string_view program, std::string dialogue)
{
    if constexpr (crlf) {
        std::string translated;
        for (const char c : dialogue)
            translated += c == '\n' ? std::string_view("\r\n") : std::string_view(&c, 1);
        dialogue = translated;
    }
    if (dialogue.size() <= output_limit) {
        require(run.out == dialogue, "standard output as the model says", run.out.substr(0, 200));
        require(run.err.empty(), "nothing on standard error", run.err);
        require(run.status == 0, "exit status 0");
        return;
    }
    require(std::string_view(run.out) == std::string_view(dialogue).substr(0, output_limit),
        "standard output as the model says, up to the output limit", run.out.substr(0, 200));
    require(run.err == std::string(program) + ": write error: Operation not permitted\n",
        "the write error message", run.err);
    require(run.status == 1, "exit status 1 after a write error");
}

} // namespace fuzz

// Reads and writes of the program under test, cut into the pieces that the
// input asks for. Defined here, in the one file of a target that includes
// this header.
long long fuzz_read(int fd, char* p, std::size_t n)
{
    const long long size = fd == 0 ? fuzz::reads.take(n) : static_cast<long long>(n);
    return size < 0 ? -1 : read(fd, p, static_cast<std::size_t>(size));
}

long long fuzz_write(int fd, const char* p, std::size_t n)
{
    const long long size = fd == 1 ? fuzz::writes.take(n) : static_cast<long long>(n);
    return size < 0 ? -1 : write(fd, p, static_cast<std::size_t>(size));
}
