// Runs a program's main in-process on one input, with standard input,
// standard output and standard error turned into memory files, and hands
// back what it wrote. Sanitizer reports still reach the real standard error.
#pragma once

#include <sanitizer/common_interface_defs.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

int program_main(); // the program's own main, renamed by the build

namespace fuzz {

// Output is cut at this size: a large count then meets a write error instead
// of writing gigabytes, which is a path worth fuzzing in itself.
inline constexpr rlim_t output_limit = 1 << 16;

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

inline std::string contents(int fd)
{
    struct stat st {};
    fstat(fd, &st);
    std::string data(static_cast<std::size_t>(st.st_size), '\0');
    if (!data.empty() && pread(fd, data.data(), data.size(), 0) != static_cast<ssize_t>(data.size()))
        violated("read back the output");
    return data;
}

inline Run run_program(const std::uint8_t* data, std::size_t size)
{
    static const int in = memfd_create("stdin", 0);
    static const int out = memfd_create("stdout", 0);
    static const int err = memfd_create("stderr", 0);
    static const int real_out = dup(1);
    static const int real_err = [] {
        const int fd = dup(2);
        __sanitizer_set_report_fd(reinterpret_cast<void*>(static_cast<std::intptr_t>(fd)));
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{output_limit, output_limit};
        setrlimit(RLIMIT_FSIZE, &limit);
        return fd;
    }();

    for (const int fd : {in, out, err})
        if (ftruncate(fd, 0) != 0 || lseek(fd, 0, SEEK_SET) != 0)
            violated("reset a memory file");
    if (size != 0 && pwrite(in, data, size, 0) != static_cast<ssize_t>(size))
        violated("write the input");
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    const int status = program_main();
    dup2(real_out, 1);
    dup2(real_err, 2);
    return {contents(out), contents(err), status};
}

} // namespace fuzz
