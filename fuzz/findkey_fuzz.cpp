// Properties of findkey's output that hold for every input.
#include <algorithm>
#include <charconv>
#include <cstdint>
#include <string_view>

#include "driver.hpp"

namespace {

constexpr std::string_view ask = "enter the size ";
constexpr std::string_view prompt = "enter the element in array\n";
constexpr std::string_view not_found = "element not found";
constexpr std::string_view found_before = "element 45 found at ";
constexpr std::string_view found_after = " position";

// The most element prompts that an input allows: its leading number, or 5
// when it has none.
std::int64_t prompts_allowed(std::string_view input)
{
    const auto start = input.find_first_not_of(" \t\n\v\f\r");
    if (start == std::string_view::npos)
        return 5;
    input.remove_prefix(start);
    if (!input.empty() && (input[0] == '+' || input[0] == '-'))
        input.remove_prefix(1);
    const auto digits = std::min(input.find_first_not_of("0123456789"), input.size());
    if (digits == 0)
        return 5;
    std::int64_t value = 0;
    for (char c : input.substr(0, digits))
        value = std::min<std::int64_t>(value * 10 + (c - '0'), INT32_MAX);
    return std::max<std::int64_t>(value, 5);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const fuzz::Run run = fuzz::run_program(data, size);
    std::string_view out = run.out;

    fuzz::require(out.starts_with(ask), "the count prompt comes first", out.substr(0, 40));
    out.remove_prefix(ask.size());
    std::int64_t prompts = 0;
    for (; out.starts_with(prompt); out.remove_prefix(prompt.size()))
        ++prompts;
    fuzz::require(prompts <= prompts_allowed(input), "no more prompts than the count allows");

    if (run.status == 1) { // the output limit was reached: only whole output before it
        fuzz::require(run.out.size() == fuzz::output_limit, "a write error only at the output limit");
        fuzz::require(
            run.err == "findkey: write error: Operation not permitted\n", "the write error message", run.err);
        fuzz::require(prompt.starts_with(out) || found_before.starts_with(out) || not_found.starts_with(out),
            "output cut only at the limit", out);
        return 0;
    }
    fuzz::require(run.status == 0, "exit status 0");
    fuzz::require(run.err.empty(), "nothing on standard error", run.err);
    if (out == not_found)
        return 0;

    fuzz::require(
        out.starts_with(found_before) && out.ends_with(found_after), "one of the two messages", out);
    out.remove_prefix(found_before.size());
    out.remove_suffix(found_after.size());
    std::int64_t position = 0;
    const auto [end, error] = std::from_chars(out.data(), out.data() + out.size(), position);
    fuzz::require(error == std::errc{} && end == out.data() + out.size() && out[0] != '0' && out[0] != '-',
        "a position in decimal", out);
    fuzz::require(position >= 1 && position <= prompts, "a position among the values asked for", out);
    fuzz::require(input.find("45") != std::string_view::npos, "45 was typed");
    return 0;
}
