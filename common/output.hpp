// Buffered standard output that never fails silently.
//
// Output collects in a buffer that is written when the program is about
// to wait for input (the input reader calls flush), when it is full, and
// when the program ends: a prompt is always on its way before the program
// waits, and answers already there cost no system call per prompt. A
// write error is remembered, stops all later output, and becomes exit
// status 1 with a message on standard error at close. Output held back
// from the buffer, as a line written many times over is
// (repeated_line.hpp), ends before anything else goes out. There is one
// standard output, so a program makes one Output.
//
// Relies on: retrying_io.hpp for writing whole blocks; system_calls.hpp
// for the line ends; format.hpp for the pieces of messages with numbers;
// attributes.hpp for what is kept out of line and what always inline.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <type_traits>

#include "attributes.hpp"
#include "format.hpp"
#include "retrying_io.hpp"
#include "system_calls.hpp"

#ifndef CONSOLE_OUTPUT_BUFFER
#define CONSOLE_OUTPUT_BUFFER (1 << 16) // how much collects before a write; tests make it small
#endif

namespace console {

class Output {
public:
    // Output that is held back, to come before anything written after it:
    // end() writes it, or puts it into the buffer, and calls let_go().
    class Held {
    public:
        virtual void end() = 0;

    protected:
        ~Held() = default;
    };

    explicit Output(const char* program) : program_(program) { sys::binary(1); }
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;

    // Writes bytes as they are; a newline becomes the platform's line end.
    void write(std::string_view s)
    {
        if constexpr (sys::crlf) {
            for (std::size_t nl; (nl = s.find('\n')) != std::string_view::npos; s.remove_prefix(nl + 1)) {
                append(s.substr(0, nl));
                append("\r\n");
            }
        }
        append(s);
    }

    void put(char c) { write(std::string_view(&c, 1)); }

    // Writes a text and then a newline.
    void puts(std::string_view s)
    {
        write(s);
        write("\n");
    }

    // Writes a format with each %d replaced by the next number, in decimal.
    template <class... Numbers> void print(Format<sizeof...(Numbers)> format, Numbers... numbers)
    {
        static_assert((std::is_same_v<Numbers, std::int32_t> && ...), "%d takes a 32-bit integer");
        std::string_view rest = format.text();
        [[maybe_unused]] char digits[decimal_size]; // (a format with no %d has no number)
        ((write(take_to_number(rest)), write(decimal(numbers, digits))), ...);
        write(rest);
    }

    // True once a write has failed; nothing more is written after that.
    bool failed() const { return error_ != 0; }

    // Writes what is held and buffered; false once any write has failed.
    bool flush()
    {
        if (held_ != nullptr) [[unlikely]]
            end_held();
        if (error_ == 0)
            error_ = sys::write_all(1, {buf_, used_});
        used_ = 0;
        return error_ == 0;
    }

    // Ends the program's output. The exit status is 0 when all input that
    // was wanted could be read (read_error is 0) and everything reached
    // standard output; else 1, with a line on standard error for each
    // failure, the read error first.
    int close(int read_error = 0)
    {
        const bool written = flush();
        if (read_error != 0)
            report("read error: ", read_error);
        if (!written)
            report("write error: ", error_);
        return read_error == 0 && written ? 0 : 1;
    }

    // Leaves at once, with status 1, on a failure that cannot be gone on from.
    [[noreturn]] void fail(const char* what, int error)
    {
        flush();
        report(what, error);
        std::_Exit(1);
    }

    // Makes `held` the one to end before any other output; what was held
    // before ends first.
    void hold(Held& held)
    {
        if (held_ != nullptr && held_ != &held)
            end_held();
        held_ = &held;
    }
    void let_go() { held_ = nullptr; }
    std::size_t room() const { return sizeof buf_ - used_; } // in the buffer, for what is held

    // Writes what the buffer holds, then `part`, then `block` `times` over,
    // in as few calls as the system takes; the buffer is empty after it.
    void flush_with(std::string_view part, std::string_view block, std::size_t times)
    {
        std::string_view first{buf_, used_};
        if (first.empty()) {
            first = part;
        } else if (!part.empty() && error_ == 0) {
            error_ = sys::write_all(1, first, part);
            first = {};
        }
        if (error_ == 0)
            error_ = sys::write_all(1, first, block, times);
        used_ = 0;
    }

private:
    CONSOLE_OUT_OF_LINE void end_held() { held_->end(); } // out of line: every append reaches it

    void append(std::string_view s)
    {
        if (held_ != nullptr) [[unlikely]]
            end_held();
        if (error_ != 0 || s.empty())
            return; // nothing more gets through once standard output has failed
        if (s.size() > sizeof buf_ - used_) {
            flush();
            if (s.size() >= sizeof buf_) {
                if (error_ == 0)
                    error_ = sys::write_all(1, s); // straight through, past the buffer
                return;
            }
        }
        std::memcpy(buf_ + used_, s.data(), s.size());
        used_ += s.size();
    }

    // Standard error stays in the runtime's own mode, so "\n" suits every
    // platform. When it cannot be written there is nowhere left to say so.
    void report(const char* what, int error) const
    {
        const std::string_view parts[] = {program_, ": ", what, std::strerror(error), "\n"};
        for (std::string_view part : parts)
            if (sys::write_all(2, part) != 0)
                return;
    }

    const char* program_;
    std::size_t used_ = 0;
    int error_ = 0;
    Held* held_ = nullptr; // what ends before any other output
    // Static, as there is one standard output: a program then runs in a
    // small stack.
    static inline char buf_[CONSOLE_OUTPUT_BUFFER];
};

} // namespace console
