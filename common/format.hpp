// A message with numbers in it, in the manner of printf's "%d", checked when
// the program is compiled: every % in the text is a %d, and there is one
// 32-bit integer for each. A format that does not match its arguments does
// not compile, so it cannot be garbled at run time.
//
// Relies on: nothing but the language.
#pragma once

#include <cstddef>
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

} // namespace console
