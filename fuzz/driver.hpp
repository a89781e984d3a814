// Runs a program's main in-process on one input, with standard input,
// standard output and standard error turned into memory files, and hands
// back what it wrote. Sanitizer reports still reach the real standard error.
#pragma once

#include <fcntl.h>
#include <sanitizer/common_interface_defs.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

int program_main(); // the program's own main, renamed by the build

namespace fuzz {

// Standard output takes this much and no more: a large count then meets a
// write error instead of writing gigabytes, a path worth fuzzing in itself.
inline constexpr std::size_t output_limit = 1 << 16;

struct Run {
    std::string out;
    std::string err;
    int status;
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

// The first `size` bytes of the file open on fd.
inline std::string contents(int fd, off_t size)
{
    std::string data(static_cast<std::size_t>(size), '\0');
    if (!data.empty() && pread(fd, data.data(), data.size(), 0) != static_cast<ssize_t>(data.size()))
        violated("read back the output");
    return data;
}

inline Run run_program(const std::uint8_t* data, std::size_t size)
{
    static const int in = memfd_create("stdin", 0);
    static const int err = memfd_create("stderr", 0);
    static const int real_out = dup(1);
    static const int real_err = [] {
        const int fd = dup(2);
        __sanitizer_set_report_fd(reinterpret_cast<void*>(static_cast<std::intptr_t>(fd)));
        return fd;
    }();
    // A file that cannot grow past the limit: a write beyond it fails.
    const int out = memfd_create("stdout", MFD_ALLOW_SEALING);
    if (out < 0 || ftruncate(out, output_limit) != 0 || fcntl(out, F_ADD_SEALS, F_SEAL_GROW) != 0)
        violated("set up standard output");

    for (const int fd : {in, err})
        if (ftruncate(fd, 0) != 0 || lseek(fd, 0, SEEK_SET) != 0)
            violated("reset a memory file");
    // Input of odd length comes through a pipe, the rest from a file, so
    // that both ways of reading are fuzzed.
    if (size % 2 == 1) {
        int ends[2];
        if (pipe(ends) != 0 || write(ends[1], data, size) != static_cast<ssize_t>(size))
            violated("fill a pipe");
        close(ends[1]);
        dup2(ends[0], 0);
        close(ends[0]);
    } else {
        if (size != 0 && pwrite(in, data, size, 0) != static_cast<ssize_t>(size))
            violated("write the input");
        dup2(in, 0);
    }
    dup2(out, 1);
    dup2(err, 2);
    const int status = program_main();
    dup2(real_out, 1);
    dup2(real_err, 2);

    Run run{contents(out, lseek(out, 0, SEEK_CUR)), contents(err, lseek(err, 0, SEEK_CUR)), status};
    close(out);
    return run;
}

} // namespace fuzz
