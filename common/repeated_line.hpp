// A line written again and again, as a prompt is for every value of a
// dialogue whose answers are at hand: kept as a count, and written from a
// block of copies made once, not a copy a line, as many blocks a write as
// the system takes.
//
// Its lines are held back from the output's buffer (Output::Held) until
// other output comes, the output is flushed, or the RepeatedLine ends, so
// they always come out in their place. The text is viewed, not copied: it
// must outlive the RepeatedLine, as a string literal does. The block of
// copies is one for every RepeatedLine (a program then runs in a small
// stack), and knows whose text it holds.
//
// Relies on: output.hpp for the buffer that the lines join and for writing
// them; system_calls.hpp for the line ends and the copies a write takes.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "output.hpp"
#include "system_calls.hpp"

namespace console {

class RepeatedLine final : public Output::Held {
public:
    // `text` holds no newline.
    RepeatedLine(Output& out, std::string_view text) : out_(out), text_(text) {}
    RepeatedLine(const RepeatedLine&) = delete;
    RepeatedLine& operator=(const RepeatedLine&) = delete;
    ~RepeatedLine()
    {
        end();
        if (copies_of_ == this)
            copies_of_ = nullptr;
    }

    // Writes the text and a newline, `times` times over.
    void write(std::int32_t times = 1)
    {
        // With Windows' line ends, or a text too long for a block of
        // copies, each line is written as it comes.
        if (sys::crlf || text_.size() >= sizeof copies_ / 2) [[unlikely]] {
            for (; times > 0; --times)
                out_.puts(text_);
            return;
        }
        if (times <= 0)
            return;
        // After a write error the count still grows, but nothing more is
        // written.
        out_.hold(*this);
        const std::size_t most = block_lines() * sys::copies_a_write; // as many as one write takes
        for (auto left = static_cast<std::size_t>(times); left != 0;) {
            if (count_ == most) [[unlikely]] {
                out_.flush();
                out_.hold(*this);
            }
            const std::size_t now = std::min(left, most - count_);
            count_ += now;
            left -= now;
        }
    }

    // The lines held join the buffer when it has room for them, or else
    // are written after what it holds: those that do not fill a block of
    // copies, then whole blocks, each written from the same copies.
    void end() override
    {
        if (count_ == 0)
            return;
        out_.let_go();
        const std::size_t whole = count_ / block_lines();
        if (count_ * line() <= out_.room())
            out_.write(copies(count_));
        else
            out_.flush_with(copies(count_ % block_lines()), copies(whole != 0 ? block_lines() : 0), whole);
        count_ = 0;
    }

private:
    // A line: the text and a newline.
    std::size_t line() const { return text_.size() + 1; }

    // How many lines the block of copies holds when full.
    std::size_t block_lines() const { return sizeof copies_ / line(); }

    // The first n lines (at most a block's), from the start of the block of
    // copies, where each copy is made once.
    std::string_view copies(std::size_t n)
    {
        if (copies_of_ != this) {
            copies_of_ = this;
            copied_ = 0;
        }
        for (; copied_ < n; ++copied_) {
            std::memcpy(copies_ + copied_ * line(), text_.data(), text_.size());
            copies_[copied_ * line() + text_.size()] = '\n';
        }
        return {copies_, n * line()};
    }

    Output& out_;
    std::string_view text_;
    std::size_t count_ = 0; // lines held; while there are some, out_ holds this
    static inline char copies_[CONSOLE_OUTPUT_BUFFER];
    static inline const RepeatedLine* copies_of_ = nullptr; // whose text copies_ holds
    static inline std::size_t copied_ = 0; // how many copies of it
};

} // namespace console
