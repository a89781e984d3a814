// Standard input read in blocks: integers in the manner of scanf's "%d",
// and lines of any length.
//
// Before each wait for input the reader flushes the program's output, so a
// prompt is always shown before the program waits for its reply. Whatever
// was read ahead and not used is handed back to a seekable input by
// release(), so the next reader of a shared file starts right after the last
// character used. With Windows' line ends, CR LF comes in as a newline and
// Ctrl-Z ends the input, as in the runtime's text mode. There is one
// standard input, so a program makes one Input.
//
// A read that fails for good ends the input as its end would, and the
// error is kept for the exit status. A read refused for now by a
// non-blocking descriptor waits until input comes.
//
// Integers are found 64 bytes at a time where they are short and plain,
// and read byte by byte where they are not (see read_int); skim_ints takes
// all those of a window at once, without their values.
//
// Relies on: platform.hpp for reading and seeking; output.hpp for the output
// flushed before a wait; classes.hpp for finding numbers; digits.hpp for
// their values; line.hpp for the storage of a line.
#pragma once

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "classes.hpp"
#include "digits.hpp"
#include "line.hpp"
#include "output.hpp"
#include "platform.hpp"

// How much one read asks for; tests make it small.
#ifndef CONSOLE_INPUT_BLOCK
#define CONSOLE_INPUT_BLOCK (1 << 16)
#endif

namespace console {

class Input {
public:
    // Whatever `out` holds is written before each wait for input.
    explicit Input(Output& out) : out_(out)
    {
        std::memset(buf_, stop, stops);
        sys::binary(0);
    }
    Input(const Input&) = delete;
    Input& operator=(const Input&) = delete;

    // Reads one decimal integer: white space, an optional sign, then digits.
    // A number beyond the int32 range gives the nearest end of the range.
    // On failure the target keeps its value; the character that stopped the
    // read stays unread, but a sign before it is used up.
    bool read_int(std::int32_t& target)
    {
        // Most numbers are short and lie in a window already scanned: their
        // places come from its bit masks, so finding the next one does not
        // wait for the digits of this one to be looked at.
        if (ends_ != 0 || scan_window()) [[likely]] {
            const unsigned start = lowest_bit(starts_); // one for each end
            const unsigned after = lowest_bit(ends_) + 1;
            const unsigned count = after - start;
            if (count <= 8) [[likely]] { // below 100,000,000: within range
                const auto magnitude =
                    static_cast<std::int32_t>(digits_value_before(buf_ + window_ + after, count));
                // Negated without a branch (signs come in no order that a
                // branch predictor could learn): all ones or zero.
                const std::int32_t negative = (negatives_ & std::uint64_t{1} << after) != 0 ? -1 : 0;
                target = (magnitude ^ negative) - negative;
                starts_ &= starts_ - 1;
                ends_ &= ends_ - 1;
                pos_ = window_ + after;
                return true;
            }
            ends_ = 0;
        }
        return read_int_anywhere(target);
    }

    // Reads, as read_int would one by one, the integers that lie ahead in
    // input already read, up to `most` (at least 1) of them, without their
    // values: how many, 0 when the next one is for read_int. `first_equal`
    // becomes the place among them of the first one equal to `key`, or the
    // count when none is; |key| must be below 100,000,000.
    std::int32_t skim_ints(std::int32_t most, std::int32_t key, std::int32_t& first_equal)
    {
        if constexpr (!windows)
            return 0;
        if (ends_ == 0 && !scan_window())
            return 0;
        const std::uint64_t equal = ends_equal_to(key);
        std::int32_t count = std::popcount(ends_);
        std::uint64_t taken = ends_;
        if (count > most) { // only the first `most`
            for (std::int32_t left = most; left > 0; --left)
                taken &= taken - 1;
            taken = ends_ & ~taken;
            count = most;
        }
        const unsigned last = 63 - static_cast<unsigned>(std::countl_zero(taken));
        const std::uint64_t hits = equal & taken;
        first_equal = hits == 0 ? count : std::popcount(taken & ((hits & (0 - hits)) - 1));
        ends_ &= ~taken;
        starts_ &= ~((std::uint64_t{2} << last) - 1);
        pos_ = window_ + last + 1;
        return count;
    }

    // Reads the rest of the line into `line`, up to a newline that is used
    // up and not kept, or up to the end of input; nothing when input has
    // ended. A zero byte ends the text, as in a C string: the rest of the
    // line is read but not kept. False when the text does not fit in memory.
    bool read_line(Line& line)
    {
        ends_ = 0;
        LineProgress progress;
        if (!read_line_from_buffer(line, progress))
            return false;
        if constexpr (sys::crlf) {
            if (progress.newline && !progress.text_ended && line.text().ends_with('\r'))
                line.drop_last(); // CR LF is a newline
            return true;
        } else {
            return read_line_straight(line, progress);
        }
    }

    // True once no integer read can succeed any more: input has ended, or
    // the next character can never begin a number.
    bool exhausted() const { return exhausted_; }

    // The error that ended the input, or 0 when it simply ended (or has not).
    int error() const { return error_; }

    // Hands what was read ahead back to a seekable input; a pipe or a
    // terminal keeps nothing to hand back to, and is left as it is.
    void release()
    {
        if (filled_ > pos_)
            sys::seek_back(0, filled_ - pos_);
        pos_ = end_ = filled_ = 0;
        ends_ = 0;
        std::memset(buf_, stop, stops);
    }

private:
    // How far a line has come.
    struct LineProgress {
        bool newline = false; // read and used up: the line is whole
        bool text_ended = false; // by a zero byte: the rest is not kept
    };

    // Takes the line, or its start, from what the read buffer holds. With
    // Windows' line ends all of the line comes through it, to be translated.
    bool read_line_from_buffer(Line& line, LineProgress& progress)
    {
        while (!progress.newline && line_in_buffer()) {
            const char* p = buf_ + pos_;
            const std::size_t body = line_part(p, end_ - pos_, progress.newline);
            const std::size_t kept = progress.text_ended ? 0 : text_part(p, body, progress.text_ended);
            if (kept != 0) {
                char* room = line.room(kept);
                if (room == nullptr)
                    return false;
                std::memcpy(room, p, kept);
                line.keep(kept);
            }
            pos_ += body + (progress.newline ? 1 : 0);
        }
        return true;
    }

    // Whether the read buffer holds more of a line: with Windows' line ends
    // after a read into it when it is used up.
    bool line_in_buffer()
    {
        if constexpr (sys::crlf)
            return pos_ < end_ || refill();
        else
            return pos_ < end_;
    }

    // Reads the rest of the line straight into its storage, saving a copy
    // of every byte. A file takes back any amount read past the newline;
    // anything else gets back no more than the read buffer holds. Reads
    // start at a page and double, so that a short line asks for little
    // memory and a long one for few reads.
    bool read_line_straight(Line& line, LineProgress& progress)
    {
        const bool file = sys::seekable(0);
        const std::size_t most = file ? file_chunk : sizeof buf_ - stops;
        for (std::size_t want = std::min<std::size_t>(4096, most); !progress.newline && !ended_;
             want = std::min(want * 2, most)) {
            char* room = line.room(want);
            if (room == nullptr)
                return false;
            const std::size_t got = fill(room, want);
            const std::size_t body = line_part(room, got, progress.newline);
            if (!progress.text_ended)
                line.keep(text_part(room, body, progress.text_ended));
            if (progress.newline)
                give_back(room + body + 1, got - body - 1, file);
        }
        return true;
    }

    // Reads an integer wherever it lies: across reads, past any white space,
    // with any number of digits. This is also where a read fails. Out of
    // line, so that read_int's common case is small enough to be inlined.
    CONSOLE_OUT_OF_LINE bool read_int_anywhere(std::int32_t& target)
    {
        if (exhausted_)
            return false;
        int c = skip_spaces();
        const bool negative = c == '-';
        // Past a sign without a branch: signs come in no order that a branch
        // predictor could learn. A stop byte follows the last byte read.
        pos_ += static_cast<std::size_t>(negative || c == '+');
        c = peek();
        if (!is_digit(c)) {
            // Unless a sign or a space stopped it, the next read would stop
            // at the same place, and so would every read after it.
            exhausted_ = c != '-' && c != '+' && !is_space(c);
            return false;
        }
        const std::int64_t limit = negative ? -std::int64_t{INT32_MIN} : INT32_MAX;
        std::int64_t magnitude = 0;
        do { // the digits in the buffer, up to the stop bytes behind them; then those that follow
            const char* p = buf_ + pos_;
            for (std::size_t count = 8; count == 8; p += count) {
                std::uint64_t value = 0;
                count = eight_digits(p, value);
                magnitude = std::min(magnitude * pow10[count] + static_cast<std::int64_t>(value), limit);
            }
            pos_ = static_cast<std::size_t>(p - buf_);
        } while (pos_ == end_ && refill());
        target = static_cast<std::int32_t>(negative ? -magnitude : magnitude);
        return true;
    }

    // Scans the next 64 bytes, when the buffer holds that many, for the
    // numbers that lie wholly within them: runs of digits, each with a sign
    // right before it or not, with only white space between them, which
    // read_int_anywhere would read the same way. The window ends before the
    // first byte that needs a closer look: one that is none of these, or a
    // sign without a digit after it. False when it holds no whole number.
    bool scan_window()
    {
        // A number's digits are read as the 8 bytes that end with them.
        if constexpr (!windows)
            return false;
        if (pos_ < 8 || end_ - pos_ < window)
            return false;
        const ByteClasses c = classify(buf_ + pos_);
        const std::uint64_t odd = ~(c.digits | c.signs | c.spaces) | (c.signs & ~(c.digits >> 1));
        // A number ends where a non-digit follows its last digit: at the
        // odd byte at the latest, and within the window.
        const auto whole = std::min(static_cast<unsigned>(std::countr_zero(odd)), unsigned{window - 1});
        window_ = pos_;
        digits_ = c.digits;
        starts_ = c.digits & ~(c.digits << 1);
        ends_ = c.digits & ~(c.digits >> 1) & ((std::uint64_t{1} << whole) - 1);
        // One added at the first digit after a minus carries through the
        // digits and stops right after the last: where the number ends.
        negatives_ = (c.digits + (c.minuses << 1)) & ~c.digits;
        return ends_ != 0;
    }

    // The bits of ends_ for the numbers of the window whose value is `key`
    // (|key| below 100,000,000): the key's digits end them, only zeros come
    // before those, and the sign is the key's.
    std::uint64_t ends_equal_to(std::int32_t key) const
    {
        const char* p = buf_ + window_;
        // Numbers whose last digits are the key's, last to first.
        std::uint64_t match = ends_;
        auto magnitude = static_cast<std::uint32_t>(key < 0 ? -static_cast<std::int64_t>(key) : key);
        unsigned length = 0;
        do {
            match &= bytes_equal(p, static_cast<char>('0' + magnitude % 10)) << length++;
            magnitude /= 10;
        } while (magnitude != 0);
        std::uint64_t key_digits = 0; // where those digits are
        for (unsigned i = 0; i < length; ++i)
            key_digits |= match >> i;
        // A digit other than a leading zero or the key's carries a one added
        // there through the rest of its number, to the byte right after it.
        const std::uint64_t others = digits_ & ~bytes_equal(p, '0') & ~key_digits;
        const std::uint64_t spoilt = ((digits_ + others) & ~digits_) >> 1;
        const std::uint64_t negative = negatives_ >> 1;
        match &= ~spoilt;
        return key < 0 ? match & negative : key > 0 ? match & ~negative : match;
    }

    static bool is_space(int c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
    static bool is_digit(int c) { return c >= '0' && c <= '9'; }

    // Moves past white space; the byte after it, or -1 at the end of input.
    int skip_spaces()
    {
        for (;;) {
            const char* p = buf_ + pos_;
            while (is_space(static_cast<unsigned char>(*p)))
                ++p;
            pos_ = static_cast<std::size_t>(p - buf_);
            if (pos_ != end_)
                return static_cast<unsigned char>(*p);
            if (!refill())
                return -1;
        }
    }

    // How many of the n bytes at p come before a newline; `newline` tells
    // whether one follows them.
    static std::size_t line_part(const char* p, std::size_t n, bool& newline)
    {
        const auto* end = static_cast<const char*>(std::memchr(p, '\n', n));
        newline = end != nullptr;
        return newline ? static_cast<std::size_t>(end - p) : n;
    }

    // How many of the n bytes at p are text before a zero byte; `ended`
    // tells whether a zero byte ends them.
    static std::size_t text_part(const char* p, std::size_t n, bool& ended)
    {
        const auto* zero = static_cast<const char*>(std::memchr(p, '\0', n));
        ended = zero != nullptr;
        return ended ? static_cast<std::size_t>(zero - p) : n;
    }

    // Hands back n bytes read ahead: to a file, which goes back to them, or
    // into the read buffer.
    void give_back(const char* p, std::size_t n, bool file)
    {
        if (file) {
            sys::seek_back(0, n);
            return;
        }
        std::memcpy(buf_, p, n);
        pos_ = 0;
        end_ = filled_ = n;
        std::memset(buf_ + end_, stop, stops);
    }

    int peek() { return pos_ < end_ || refill() ? static_cast<unsigned char>(buf_[pos_]) : -1; }

    // Reads up to n bytes into p, once the program's output is shown; 0 at
    // the end of input or on a read error, which are final: every later
    // read fails.
    std::size_t fill(char* p, std::size_t n)
    {
        if (ended_)
            return 0;
        out_.flush(); // the program is about to wait: show what it has said
        const long long got = sys::read_some(0, p, n);
        if (got <= 0) {
            error_ = got < 0 ? errno : 0;
            ended_ = true;
            return 0;
        }
        return static_cast<std::size_t>(got);
    }

    // Reads the next block into the read buffer; false at the end of input,
    // with the buffer as it was, so that release() still knows what was
    // read ahead.
    bool refill()
    {
        const std::size_t got = fill(buf_, sizeof buf_ - stops);
        if (got == 0)
            return false;
        pos_ = 0;
        end_ = filled_ = got;
        if constexpr (sys::crlf) {
            // As in the runtime's text mode, Ctrl-Z ends the input.
            if (const void* z = std::memchr(buf_, '\x1a', end_)) {
                end_ = static_cast<std::size_t>(static_cast<const char*>(z) - buf_);
                ended_ = true;
            }
        }
        std::memset(buf_ + end_, stop, stops);
        return end_ != 0;
    }

    Output& out_;
    std::size_t pos_ = 0;
    std::size_t end_ = 0; // end of the bytes to use
    std::size_t filled_ = 0; // end of the bytes read
    bool ended_ = false;
    bool exhausted_ = false;
    // The numbers found ahead by scan_window in the window that starts at
    // window_: bit i of each mask stands for the byte at window_ + i, and
    // the lowest bits of starts_ and ends_, for the next number. Anything
    // but read_int that moves pos_ forgets them.
    static constexpr std::size_t window = 64;
    static constexpr bool windows = CONSOLE_INPUT_BLOCK >= window; // not in tests' tiny blocks
    std::size_t window_ = 0;
    std::uint64_t starts_ = 0; // first digits
    std::uint64_t ends_ = 0; // last digits
    std::uint64_t negatives_ = 0; // bytes right after the last digit of a negative number
    std::uint64_t digits_ = 0; // all digits of the window
    int error_ = 0; // of the read that ended the input
    // The bytes read, and behind them stop bytes that are neither spaces
    // nor digits, so that a scan needs no bounds check of its own.
    static constexpr char stop = '\0';
    static constexpr std::size_t stops = 8;
    // What one read straight into a line from a file asks for: sixteen
    // blocks, as the file takes back what is read past the newline.
    static constexpr std::size_t file_chunk = std::size_t{16} * CONSOLE_INPUT_BLOCK;
    // Static, as there is one standard input: a program then runs in a
    // small stack.
    static inline char buf_[CONSOLE_INPUT_BLOCK + stops];
};

} // namespace console
