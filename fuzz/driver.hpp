// Runs a program's main in-process on one input. Its standard input,
// output and error are served from memory through the console layer's read,
// write and seek hooks (defined in driver.cpp), so that a run makes no
// system call for them and costs little: standard input is a file (it can
// seek, and the offset left for the next reader is seen) or a pipe (it
// cannot), standard output takes so much and no more, and what the program
// wrote is handed back.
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

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "cpu_kernels.hpp" // the kernel that a build forces
#include "system_calls.hpp" // the build's line ends, and the declarations of the hooks below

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

// False, with a line that says so, where the build forces a kernel that
// this processor cannot run.
inline bool kernel_runs()
{
#ifdef CONSOLE_KERNEL
    const auto& kernel = console::kernels::all[CONSOLE_KERNEL];
    if (!kernel.runs()) {
        std::printf("this processor lacks the instructions of kernel %s: nothing run\n", kernel.name);
        return false;
    }
#endif
    return true;
}

// What the run under way is, where a caller other than the fuzzer says so
// (the fuzzer keeps the input itself).
inline std::string what_runs;

[[noreturn]] inline void violated(const char* property, std::string_view detail = {})
{
    std::fprintf(
        stderr, "property violated: %s %.*s\n", property, static_cast<int>(detail.size()), detail.data());
    if (!what_runs.empty())
        std::fprintf(stderr, "in the run of %s\n", what_runs.c_str());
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

// The streams of the run under way.
struct Streams {
    std::string_view input;
    bool file = false;
    std::size_t offset = 0; // of standard input
    std::string out;
    std::string err;
    Pieces reads;
    Pieces writes;
};
inline Streams streams;

// Sets up the streams as the first bytes of `data` say, runs the program
// and hands back what it did; `input` is set to the program's input.
inline Run run_program(const std::uint8_t* data, std::size_t size, std::string_view& input)
{
    input = std::string_view(reinterpret_cast<const char*>(data), size);
    const unsigned control = input.empty() ? 0 : static_cast<unsigned char>(input[0]);
    input.remove_prefix(std::min<std::size_t>(input.size(), 1));
    const std::size_t read_sizes = std::min<std::size_t>((control >> 1) & 7, input.size());
    const std::string_view reads = input.substr(0, read_sizes);
    input.remove_prefix(read_sizes);
    const std::size_t write_sizes = std::min<std::size_t>((control >> 4) & 7, input.size());
    const std::string_view writes = input.substr(0, write_sizes);
    input.remove_prefix(write_sizes);

    streams.input = input;
    streams.file = (control & 1) == 0;
    streams.offset = 0;
    streams.out.clear();
    streams.err.clear();
    streams.reads.reset(reads);
    streams.writes.reset(writes);
    const int status = program_main();
    return {streams.out, streams.err, status, streams.file ? static_cast<long long>(streams.offset) : -1};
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
