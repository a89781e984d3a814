// Compares findkey with a model of its dialogue on every input: the whole
// standard output, standard error, the exit status, and where a file of
// input is left for the next reader.
//
// The model is written to be plainly right rather than fast: one byte at a
// time, in the manner of scanf's "%d", sharing no code with the program.
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "driver.hpp"

namespace {

struct Model {
    std::string_view input;
    std::size_t at = 0; // the next byte to read
    std::string out;

    int next() const { return at < input.size() ? static_cast<unsigned char>(input[at]) : -1; }

    static bool space(int c)
    {
        return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
    }
    static bool digit(int c) { return c >= '0' && c <= '9'; }

    // One "%d" read: white space, a sign, digits, clamped to the int32 range.
    // A failed read leaves the target alone and the stopping byte unread;
    // a sign before it is used up.
    bool read_int(std::int32_t& target)
    {
        while (space(next()))
            ++at;
        const bool negative = next() == '-';
        if (next() == '-' || next() == '+')
            ++at;
        if (!digit(next()))
            return false;
        std::int64_t value = 0;
        while (digit(next())) {
            value = value * 10 + (next() - '0');
            if (value > std::int64_t{INT32_MAX} + 1)
                value = std::int64_t{INT32_MAX} + 1;
            ++at;
        }
        value = negative ? -value : value;
        target = static_cast<std::int32_t>(std::clamp<std::int64_t>(value, INT32_MIN, INT32_MAX));
        return true;
    }

    void run()
    {
        std::int32_t count = 5;
        out += "enter the size ";
        read_int(count);
        std::int32_t found_at = 0;
        for (std::int32_t i = 0; i < count; ++i) {
            out += "enter the element in array\n";
            std::int32_t value = 0;
            if (read_int(value) && value == 45 && found_at == 0)
                found_at = i + 1;
            if (out.size() > fuzz::output_limit)
                return; // no more of the dialogue can be shown
        }
        out += found_at != 0 ? "element 45 found at " + std::to_string(found_at) + " position"
                             : std::string("element not found");
    }
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/)
{
    if (!fuzz::kernel_runs())
        std::exit(0);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string_view input;
    const fuzz::Run run = fuzz::run_program(data, size, input);

    Model model;
    // Windows' text mode: Ctrl-Z ends the input. CR LF needs no more: a
    // carriage return is white space to a number.
    model.input = fuzz::crlf ? input.substr(0, input.find('\x1a')) : input;
    model.run();
    fuzz::require_output(run, "findkey", model.out);
    if (run.offset >= 0 && run.status == 0)
        fuzz::require(static_cast<std::size_t>(run.offset) == model.at,
            "the next reader starts after the last byte used");
    return 0;
}
