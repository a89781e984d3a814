// Standard output through writes cut short at every place, one row a case:
// what a program writes through Output and RepeatedLine, and the bytes
// that must come out.
// Each row runs with every write taking at most 1, 2, 3, ... bytes (as a
// nearly full pipe takes them), with calls interrupted or refused for now
// between them, and once in whole writes; the row must come out the same
// every time; and a row whose run is written with bytes before it must
// have had a write cut inside those bytes at least once, and one whose
// lines join the buffer never.
//
// The programs never have bytes in the buffer when a run is written (their
// first prompt goes out before their first wait), so their own tests and
// fuzzing do not reach that cut; this does.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "output.hpp"
#include "repeated_line.hpp"

namespace {

struct Sink {
    std::string out;
    std::size_t most = 0; // a write takes at most this much; 0: all
    unsigned calls = 0;
    bool refuse = false; // every third call is interrupted or refused for now
    unsigned cut_in_first = 0; // two-block writes that stopped inside the first
};
Sink sink;

} // namespace

long long test_write(int fd, std::string_view first, std::string_view second)
{
    if (fd != 1)
        return static_cast<long long>(first.size() + second.size()); // standard error: not looked at
    ++sink.calls;
    if (sink.out.size() > std::size_t{1} << 24) { // far more than any row writes: a write path that runs away
        errno = ENOSPC;
        return -1;
    }
    if (sink.refuse && sink.calls % 3 == 0) {
        errno = sink.calls % 2 == 0 ? EINTR : EAGAIN;
        return -1;
    }
    std::size_t put = first.size() + second.size();
    if (sink.most != 0 && put > sink.most)
        put = sink.most;
    if (!first.empty() && !second.empty() && put < first.size())
        ++sink.cut_in_first;
    const std::size_t of_first = put < first.size() ? put : first.size();
    sink.out.append(first.substr(0, of_first)).append(second.substr(0, put - of_first));
    return static_cast<long long>(put);
}

void test_wait(int /*fd*/, bool /*to_write*/) {}

namespace {

constexpr std::string_view prompt = "enter the element in array";

struct Row {
    const char* name;
    void (*write)(console::Output& out); // what the program writes
    std::string expected;
    bool two_blocks; // whether a run is written with bytes before it (but with Windows' line ends)
    bool joins = false; // whether the lines held join the buffer, with no run written after it
};

std::string repeated(std::string_view text, std::size_t times)
{
    std::string all;
    for (std::size_t i = 0; i < times; ++i)
        all.append(text);
    return all;
}

const std::string line = std::string(prompt) + "\n";
const std::size_t filling = CONSOLE_OUTPUT_BUFFER / line.size() + 5; // more than the buffer holds
// A header that leaves the buffer room for a whole number of lines (as
// the platform ends them), and that number: the lines held join the
// buffer when they fit it exactly, and are written after it with one more.
const std::size_t line_bytes = line.size() + (console::sys::crlf ? 1 : 0);
const std::size_t header =
    CONSOLE_OUTPUT_BUFFER % line_bytes != 0 ? CONSOLE_OUTPUT_BUFFER % line_bytes : line_bytes;
const std::size_t room_lines = (CONSOLE_OUTPUT_BUFFER - header) / line_bytes;

const Row rows[] = {
    {"a header, then a run that fills the buffer",
        [](console::Output& out) {
            console::RepeatedLine prompts(out, prompt);
            out.write("enter the size ");
            prompts.write(static_cast<std::int32_t>(filling));
            out.print("element %d found at %d position", 45, 3);
        },
        "enter the size " + repeated(line, filling) + "element 45 found at 3 position", true},
    {"a header, a run, and a flush before a wait",
        [](console::Output& out) {
            console::RepeatedLine prompts(out, prompt);
            out.write("enter the size ");
            prompts.write(static_cast<std::int32_t>(filling));
            out.flush();
            prompts.write(2);
            out.write("element not found");
        },
        "enter the size " + repeated(line, filling + 2) + "element not found", true},
    {"runs of two texts, one after the other",
        [](console::Output& out) {
            console::RepeatedLine a(out, "a");
            console::RepeatedLine prompts(out, prompt);
            a.write(3);
            prompts.write(static_cast<std::int32_t>(filling));
            out.flush();
            a.write(1);
        },
        "a\na\na\n" + repeated(line, filling) + "a\n", true},
    {"a run ended when its repeated line is, before other output",
        [](console::Output& out) {
            {
                console::RepeatedLine prompts(out, prompt);
                prompts.write(3);
                prompts.write(0);
                prompts.write(-1);
            }
            out.write("element not found");
        },
        repeated(line, 3) + "element not found", false},
    {"a header, then as many lines as fill the room left, then more output",
        [](console::Output& out) {
            console::RepeatedLine prompts(out, prompt);
            out.write(repeated("h", header));
            prompts.write(static_cast<std::int32_t>(room_lines));
            out.write("element not found");
        },
        repeated("h", header) + repeated(line, room_lines) + "element not found", false, true},
    {"a header, then one line more than the room left holds, then more output",
        [](console::Output& out) {
            console::RepeatedLine prompts(out, prompt);
            out.write(repeated("h", header));
            prompts.write(static_cast<std::int32_t>(room_lines + 1));
            out.write("element not found");
        },
        repeated("h", header) + repeated(line, room_lines + 1) + "element not found", true},
    {"no run: a long text and a number",
        [](console::Output& out) {
            out.write(repeated("x", CONSOLE_OUTPUT_BUFFER + 3));
            out.print("\n%d", -2147483647 - 1);
        },
        repeated("x", CONSOLE_OUTPUT_BUFFER + 3) + "\n-2147483648", false},
};

// The bytes that a row's text makes with the platform's line ends.
std::string with_line_ends(const std::string& text)
{
    if constexpr (!console::sys::crlf)
        return text;
    std::string translated;
    for (const char c : text)
        translated.append(c == '\n' ? "\r\n" : std::string(1, c));
    return translated;
}

bool check(const Row& row, std::size_t most, bool refuse)
{
    const std::string expected = with_line_ends(row.expected);
    sink = Sink{};
    sink.most = most;
    sink.refuse = refuse;
    console::Output out("test");
    row.write(out);
    const int status = out.close();
    if (status == 0 && sink.out == expected)
        return true;
    std::size_t differ = 0;
    while (differ < sink.out.size() && differ < expected.size() && sink.out[differ] == expected[differ])
        ++differ;
    std::printf(
        "FAIL %s, writes of at most %zu bytes%s: status %d, %zu bytes of %zu, the first difference at "
        "byte %zu; %u writes cut in their first block\n",
        row.name, most, refuse ? ", some refused" : "", status, sink.out.size(), expected.size(), differ,
        sink.cut_in_first);
    return false;
}

} // namespace

int main()
{
    int failed = 0;
    int runs = 0;
    for (const Row& row : rows) {
        unsigned cut_in_first = 0;
        // Whole writes, then writes of every size up to past the header.
        for (std::size_t most = 0; most <= 40; ++most) {
            for (const bool refuse : {false, true}) {
                failed += check(row, most, refuse) ? 0 : 1;
                cut_in_first += sink.cut_in_first;
                ++runs;
            }
        }
        // With Windows' line ends no text is written as a run.
        if (row.two_blocks && !console::sys::crlf && cut_in_first == 0) {
            std::printf("FAIL %s: no write was cut inside the bytes before a run\n", row.name);
            ++failed;
        }
        if (row.joins && cut_in_first != 0) {
            std::printf("FAIL %s: a run was written after the bytes before it\n", row.name);
            ++failed;
        }
    }
    std::printf("%d of %d runs as expected\n", runs - failed, runs);
    return failed == 0 ? 0 : 1;
}
