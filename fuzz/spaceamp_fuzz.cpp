// Compares spaceamp with a model of its dialogue on every input: the whole
// standard output, standard error, the exit status, and where a file of
// input is left for the next reader.
//
// The model is written to be plainly right rather than fast, sharing no code
// with the program.
#include <cstdint>
#include <string>
#include <string_view>

#include "driver.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string_view input;
    const fuzz::Run run = fuzz::run_program(data, size, input);

    // Windows' text mode: Ctrl-Z ends the input, and CR LF is a newline.
    if (fuzz::crlf)
        input = input.substr(0, input.find('\x1a'));
    // The first line, without its newline, and how far the read went.
    std::string line;
    std::size_t used = 0;
    while (used < input.size() && input[used] != '\n')
        line += input[used++];
    if (used < input.size()) {
        ++used; // the newline
        if (fuzz::crlf && !line.empty() && line.back() == '\r')
            line.pop_back();
    }
    // A zero byte ends the text.
    const std::string text = line.substr(0, line.find('\0'));
    std::string replaced;
    for (const char c : text)
        replaced += c == ' ' ? '&' : c;

    fuzz::require_output(run, "spaceamp",
        "enter the string\noriginal string is " + text + "\nnew string is " + replaced + "\n");
    if (run.offset >= 0 && run.status == 0)
        fuzz::require(static_cast<std::size_t>(run.offset) == used, "the next reader starts after the line");
    return 0;
}
