// A message with numbers in it, in the manner of printf's "%d", checked when
// the program is compiled: every % in the text is a %d, and there is one
// 32-bit integer for each. A format that does not match its arguments does
// not compile, so it cannot be garbled at run time. And the pieces that
// printing one is made of: the text up to the next %d, and a number in
// decimal. No I/O here: output.hpp writes the pieces.
//
// Relies on: nothing but the language and <charconv>.
#pragma once

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace console {

namespace format_error {
// Never defined as constexpr: a call in a format's check stops the compiler
// with this name in its message.
inline void percent_not_followed_by_d() {}
inline void not_one_number_for_each_percent_d() {}
} // namespace format_error

template <std::size_t Numbers> class Format {
public:
    // Not explicit: a string literal is a format where one is expected.
    // NOLINTNEXTLINE(google-explicit-constructor,hicpp-explicit-conversions)
    consteval Format(const char* text) : text_(text)
    {
        std::size_t conversions = 0;
        for (std::size_t at = text_.find('%'); at != std::string_view::npos; at = text_.find('%', at + 2)) {
            if (at + 1 == text_.size() || text_[at + 1] != 'd')
                format_error::percent_not_followed_by_d();
            ++conversions;
        }
        if (conversions != Numbers)
            format_error::not_one_number_for_each_percent_d();
    }

    std::string_view text() const { return text_; }

private:
    std::string_view text_;
};

// The text of a checked format's `rest` before its next %d; `rest` then
// starts after that %d.
inline std::string_view take_to_number(std::string_view& rest)
{
    const std::size_t at = rest.find('%');
    const std::string_view before = rest.substr(0, at);
    rest = {rest.data() + at + 2, rest.size() - at - 2}; // the format has "%d" there
    return before;
}

// The most characters of a 32-bit integer in decimal: "-2147483648".
inline constexpr std::size_t decimal_size = 11;

// `v` in decimal, written into `digits`.
inline std::string_view decimal(std::int32_t v, char (&digits)[decimal_size])
{
    char* const end = std::to_chars(digits, digits + decimal_size, v).ptr;
    return {digits, static_cast<std::size_t>(end - digits)};
}

} // namespace console
