// Properties of spaceamp's output that hold for every input.
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "driver.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const fuzz::Run run = fuzz::run_program(data, size);
    std::string_view out = run.out;

    fuzz::require(run.status == 0, "exit status 0");
    fuzz::require(run.err.empty(), "nothing on standard error", run.err);

    constexpr std::string_view head = "enter the string\noriginal string is ";
    fuzz::require(out.starts_with(head), "the prompt, then the echo", out.substr(0, 60));
    out.remove_prefix(head.size());
    const std::string_view echo = out.substr(0, out.find('\n'));
    out.remove_prefix(std::min(out.size(), echo.size() + 1));

    // The echo is the first line of input, up to a zero byte.
    const std::string_view line = input.substr(0, input.find('\n'));
    fuzz::require(echo == line.substr(0, line.find('\0')), "the echo is the line as read", echo);

    std::string replaced(echo);
    std::replace(replaced.begin(), replaced.end(), ' ', '&');
    fuzz::require(out == "new string is " + replaced + "\n", "the final text is the echo with & for spaces",
        out.substr(0, 80));
    return 0;
}
