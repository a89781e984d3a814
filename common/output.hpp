// Buffered standard output that never fails silently.
//
// Output collects in one buffer that is written when the program is about to
// wait for input (the input reader calls flush), when the buffer is full, and
// when the program ends, so a prompt is always on its way before the program
// waits for the reply, and answers that are already there cost no system
// call per prompt. A text written again and again, as a prompt is, is kept
// as a count, and its copies are written from a block made once. A newline
// goes out as the platform's line end. A write error is remembered, stops
// all later output, and turns into exit status 1 with a message on
// standard error when the program closes its output.
// There is one standard output, so a program makes one Output.
//
// Relies on: platform.hpp for writing whole blocks and for the line ends;
// format.hpp for messages with numbers in them.
#pragma once

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <type_traits>

#include "format.hpp"
#include "platform.hpp"

// How much output collects before it is written; tests make it small.
#ifndef CONSOLE_OUTPUT_BUFFER
#define CONSOLE_OUTPUT_BUFFER (1 << 16)
#endif

namespace console {

class Output {
public:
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

    // Writes a text, which holds no newline, and then a newline; `times`
    // times over. The text is kept by reference while it repeats, so it
    // must stay as it is for as long as the program runs, as a string
    // literal does.
    void puts(std::string_view s, std::int32_t times = 1)
    {
        // With Windows' line ends, or a text too long for a run, each line
        // is written as it comes.
        if (sys::crlf || s.size() >= sizeof buf_ / 2) [[unlikely]] {
            for (; times > 0; --times) {
                write(s);
                put('\n');
            }
            return;
        }
        // The same text again and again, as a prompt comes: a run, which
        // costs no copy a time. After a write error the run still grows,
        // but nothing in it is written any more.
        if (end_run_ == nullptr || s.data() != run_text_.data() || s.size() != run_text_.size()) [[unlikely]]
            start_run(s);
        const std::size_t most = block_lines() * blocks_a_write; // as long as one write should be
        for (auto left = static_cast<std::size_t>(std::max(times, 0)); left != 0;) {
            if (run_ == most) [[unlikely]]
                flush();
            const std::size_t now = std::min(left, most - run_);
            run_ += now;
            left -= now;
        }
    }

    // Writes a format with each %d replaced by the next number, in decimal.
    template <class... Numbers> void print(Format<sizeof...(Numbers)> format, Numbers... numbers)
    {
        static_assert((std::is_same_v<Numbers, std::int32_t> && ...), "%d takes a 32-bit integer");
        std::string_view rest = format.text();
        ((write_to_number(rest), number(numbers)), ...);
        write(rest);
    }

    // True once a write has failed; nothing more is written after that.
    bool failed() const { return error_ != 0; }

    // Writes what is buffered; false once any write has failed.
    bool flush()
    {
        if (run_ != 0) [[unlikely]]
            write_run_(*this);
        else if (error_ == 0)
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

    // Leaves at once, with status 1, on a failure that the program cannot
    // go on from.
    [[noreturn]] void fail(const char* what, int error)
    {
        flush();
        report(what, error);
        std::_Exit(1);
    }

private:
    void append(std::string_view s)
    {
        if (end_run_ != nullptr) [[unlikely]]
            end_run_(*this);
        if (error_ != 0 || s.empty())
            return; // nothing more gets through once standard output has failed
        if (s.size() > sizeof buf_ - used_) {
            flush();
            if (s.size() >= sizeof buf_) {
                write_through(s);
                return;
            }
        }
        std::memcpy(buf_ + used_, s.data(), s.size());
        used_ += s.size();
    }

    // Writes the buffer's bytes and the run after them. Out of line, as
    // are end_run and start_run: the appends and flushes that reach them
    // stay small enough to be inlined.
    CONSOLE_OUT_OF_LINE void write_with_run()
    {
        if (run_ * line() <= small_run)
            copy_run(); // where writing two blocks would cost more than a copy
        // The run's lines, all alike: those that do not fill a block of
        // copies, then whole blocks, each written from the same copies.
        const std::size_t whole = run_ / block_lines();
        const std::string_view rest = copies(run_ % block_lines());
        const std::string_view block = whole != 0 ? copies(block_lines()) : std::string_view{};
        std::string_view first{buf_, used_};
        if (!first.empty() && !rest.empty()) {
            if (error_ == 0)
                error_ = sys::write_all(1, first, rest);
            first = {};
        } else if (first.empty()) {
            first = rest;
        }
        if (error_ == 0)
            error_ = sys::write_all(1, first, block, whole);
        run_ = 0;
    }

    // A line of the run: its text and a newline.
    std::size_t line() const { return run_text_.size() + 1; }

    // How many lines of the run run_copies_ holds when full.
    std::size_t block_lines() const { return sizeof run_copies_ / line(); }

    // The first n lines of the run (at most a block's), from the start of
    // run_copies_, where each copy is made once.
    std::string_view copies(std::size_t n)
    {
        if (run_text_.data() != copied_text_.data() || run_text_.size() != copied_text_.size()) {
            copied_text_ = run_text_;
            copies_ = 0;
        }
        for (; copies_ < n; ++copies_) {
            std::memcpy(run_copies_ + copies_ * line(), run_text_.data(), run_text_.size());
            run_copies_[copies_ * line() + run_text_.size()] = '\n';
        }
        return {run_copies_, n * line()};
    }

    // The run's bytes join the buffer, when it has room for them.
    void copy_run()
    {
        if (run_ == 0 || run_ * line() > sizeof buf_ - used_)
            return;
        const std::string_view bytes = copies(run_);
        std::memcpy(buf_ + used_, bytes.data(), bytes.size());
        used_ += bytes.size();
        run_ = 0;
    }

    // Ends the run, before other output: into the buffer when it fits, or
    // else written.
    CONSOLE_OUT_OF_LINE void end_run()
    {
        copy_run();
        if (run_ != 0)
            flush();
        run_text_ = {};
        end_run_ = nullptr;
    }

    // Starts a run of a new text (shorter than half the buffer), after what
    // the buffer holds.
    CONSOLE_OUT_OF_LINE void start_run(std::string_view s)
    {
        if (end_run_ != nullptr)
            end_run();
        end_run_ = [](Output& out) { out.end_run(); };
        write_run_ = [](Output& out) { out.write_with_run(); };
        run_text_ = s;
    }

    // Writes straight to standard output, past the buffer.
    void write_through(std::string_view s)
    {
        if (error_ == 0)
            error_ = sys::write_all(1, s);
    }

    // Writes the text before the next %d of a checked format and steps past it.
    void write_to_number(std::string_view& rest)
    {
        const std::size_t at = rest.find('%');
        write(rest.substr(0, at));
        rest = {rest.data() + at + 2, rest.size() - at - 2}; // the format has "%d" there
    }

    void number(std::int32_t v)
    {
        char digits[11]; // "-2147483648"
        char* const end = std::to_chars(digits, digits + sizeof digits, v).ptr;
        write(std::string_view(digits, static_cast<std::size_t>(end - digits)));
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
    // Static, as there is one standard output: a program then runs in a
    // small stack.
    static inline char buf_[CONSOLE_OUTPUT_BUFFER];
    // A run of one text, each with a newline, that comes after the bytes of
    // the buffer: the prompts of a dialogue whose answers are at hand. It
    // is kept as a count and written from run_copies_, where the copies are
    // made once, not one a prompt, a block of them as many times over as
    // it takes.
    // Its steps, set when one starts: a program that writes none has none
    // of their code. end_run_ is null while no run goes on.
    void (*end_run_)(Output&) = nullptr;
    void (*write_run_)(Output&) = nullptr;
    std::string_view run_text_;
    std::size_t run_ = 0;
    static constexpr std::size_t blocks_a_write = 64; // a run is written once it holds this many blocks
    std::string_view copied_text_; // the text that run_copies_ holds
    std::size_t copies_ = 0; // how many copies of it
    static inline char run_copies_[CONSOLE_OUTPUT_BUFFER];
    // Up to this many bytes, a run is copied into the buffer rather than
    // written as a block of its own.
    static constexpr std::size_t small_run = sizeof buf_ / 16;
};

} // namespace console
