// Decimal integers read from standard input in the manner of scanf's "%d":
// one at a time, or all those of the block read at once when only their
// count and which of them equal a key matter.
//
// Relies on: input.hpp for the bytes of standard input;
// cpu_kernels.hpp for the numbers of a block; digits.hpp for the value of
// digits eight at a time.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "cpu_kernels.hpp"
#include "digits.hpp"
#include "input.hpp"

namespace console {

// A number's digits are read a word at a time, which may reach past the
// last byte read: the stop bytes behind it must hold such a word.
static_assert(Input::stops >= digits_at_once, "the stop bytes hold a word of digits");

class IntegerReader {
public:
    explicit IntegerReader(Input& in) : in_(in) {}

    // Reads one decimal integer: white space, an optional sign, then digits.
    // A number beyond the int32 range gives the nearest end of the range.
    // On failure the target keeps its value; the character that stopped the
    // read stays unread, but a sign before it is used up.
    bool read(std::int32_t& target)
    {
        if (exhausted_)
            return false;
        int c = skip_spaces();
        const bool negative = c == '-';
        // Past a sign without a branch: signs come in no order that a branch
        // predictor could learn. A stop byte follows the last byte read.
        in_.skip(static_cast<std::size_t>(negative || c == '+'));
        c = in_.peek();
        if (!is_digit(c)) {
            // Unless a sign or a space stopped it, the next read would stop
            // at the same place, and so would every read after it.
            exhausted_ = c != '-' && c != '+' && !is_space(c);
            return false;
        }
        const std::int64_t limit = negative ? -std::int64_t{INT32_MIN} : INT32_MAX;
        std::int64_t magnitude = 0;
        do { // the digits there, up to the stop bytes behind them; then those that follow
            const char* p = in_.next();
            for (std::size_t count = 8; count == 8; p += count) {
                std::uint64_t value = 0;
                count = eight_digits(p, value);
                magnitude = std::min(magnitude * pow10[count] + static_cast<std::int64_t>(value), limit);
            }
            in_.skip(static_cast<std::size_t>(p - in_.next()));
        } while (in_.left() == 0 && in_.refill());
        target = static_cast<std::int32_t>(negative ? -magnitude : magnitude);
        return true;
    }

    // Reads, as read would one by one, the whole numbers that come next,
    // when they have been read already and fill whole 64-byte windows: up
    // to `most` (at least 1) of them, without their values. Gives how many:
    // 0 when the next number is for read. `first_equal` becomes the place
    // among them of the first one equal to `key`, or the count when none
    // is; |key| must be below 100,000,000.
    std::int32_t skim(std::int32_t most, std::int32_t key, std::int32_t& first_equal)
    {
        // Tests' tiny blocks never hold a whole window. Known when compiling,
        // this leaves the scan unreached there, and the compiler then sees
        // no read past the end of their buffer.
        if (Input::block < window || in_.left() < window)
            return 0;
        const BlockNumbers numbers = scan_block(in_.next(), in_.left(), most, key);
        first_equal = numbers.first_equal;
        in_.skip(numbers.used);
        return numbers.count;
    }

    // True once no read can succeed any more: input has ended, or the next
    // character can never begin a number.
    bool exhausted() const { return exhausted_; }

private:
    static bool is_digit(int c) { return c >= '0' && c <= '9'; }

    // Moves past white space; the byte after it, or -1 at the end of input.
    int skip_spaces()
    {
        for (;;) {
            const char* p = in_.next();
            while (is_space(static_cast<unsigned char>(*p)))
                ++p;
            in_.skip(static_cast<std::size_t>(p - in_.next()));
            if (in_.left() != 0)
                return static_cast<unsigned char>(*p);
            if (!in_.refill())
                return -1;
        }
    }

    Input& in_;
    bool exhausted_ = false;
};

} // namespace console
