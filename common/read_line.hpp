// One line of any length read from standard input, in the manner of gets:
// the bytes up to a newline, which is used up and not kept, or up to the
// end of input. A zero byte ends the text, as in a C string: the rest of
// the line is read but not kept. With Windows' line ends, CR LF is a
// newline.
//
// What the buffer holds is taken first; the rest of the line is read
// straight into its storage, saving a copy of every byte, and what was
// read past the newline is handed back.
//
// Relies on: input.hpp for the bytes of standard input; line_storage.hpp
// for the storage of the line; system_calls.hpp for the line ends and for
// widening a pipe.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "input.hpp"
#include "line_storage.hpp"
#include "system_calls.hpp"

namespace console {

namespace line_reading {

// How far a line has come.
struct Progress {
    bool newline = false; // read and used up: the line is whole
    bool text_ended = false; // by a zero byte: the rest is not kept
};

// How many of the n bytes at p come before a newline; `newline` tells
// whether one follows them.
inline std::size_t line_part(const char* p, std::size_t n, bool& newline)
{
    const auto* end = static_cast<const char*>(std::memchr(p, '\n', n));
    newline = end != nullptr;
    return newline ? static_cast<std::size_t>(end - p) : n;
}

// How many of the n bytes at p are text before a zero byte; `ended` tells
// whether a zero byte ends them.
inline std::size_t text_part(const char* p, std::size_t n, bool& ended)
{
    const auto* zero = static_cast<const char*>(std::memchr(p, '\0', n));
    ended = zero != nullptr;
    return ended ? static_cast<std::size_t>(zero - p) : n;
}

// Takes the line, or its start, from what the buffer holds. With Windows'
// line ends all of the line comes through it, to be translated.
inline bool from_buffer(Input& in, Line& line, Progress& progress)
{
    const auto more = [&in] {
        if constexpr (sys::crlf)
            return in.left() != 0 || in.refill();
        else
            return in.left() != 0;
    };
    while (!progress.newline && more()) {
        const char* p = in.next();
        const std::size_t body = line_part(p, in.left(), progress.newline);
        const std::size_t kept = progress.text_ended ? 0 : text_part(p, body, progress.text_ended);
        if (kept != 0) {
            char* room = line.room(kept);
            if (room == nullptr)
                return false;
            std::memcpy(room, p, kept);
            line.keep(kept);
        }
        in.skip(body + (progress.newline ? 1 : 0));
    }
    return true;
}

// Reads the rest of the line straight into its storage. A file takes back
// any amount read past the newline; anything else gets back no more than
// the buffer holds. Reads start at a page and double, so that a short line
// asks for little memory and a long one for few reads; a pipe is asked to
// hold more, so that its writer waits less.
inline bool straight(Input& in, Line& line, Progress& progress)
{
    // What one read from a file asks for at most: sixteen blocks, as the
    // file takes back what is read past the newline.
    constexpr std::size_t file_chunk = 16 * Input::block;
    const bool file = in.file();
    if (!file && !progress.newline)
        sys::widen_pipe(0);
    const std::size_t most = file ? file_chunk : Input::block;
    for (std::size_t want = std::min<std::size_t>(4096, most); !progress.newline && !in.ended();
         want = std::min(want * 2, most)) {
        char* room = line.room(want);
        if (room == nullptr)
            return false;
        const std::size_t got = in.fill(room, want);
        const std::size_t body = line_part(room, got, progress.newline);
        if (!progress.text_ended)
            line.keep(text_part(room, body, progress.text_ended));
        if (progress.newline)
            in.give_back(room + body + 1, got - body - 1);
    }
    return true;
}

} // namespace line_reading

// Reads the rest of the line into `line`; nothing when input has ended.
// False when the text does not fit in memory.
inline bool read_line(Input& in, Line& line)
{
    line_reading::Progress progress;
    if (!line_reading::from_buffer(in, line, progress))
        return false;
    if constexpr (sys::crlf) {
        if (progress.newline && !progress.text_ended && line.text().ends_with('\r'))
            line.drop_last(); // CR LF is a newline
        return true;
    } else {
        return line_reading::straight(in, line, progress);
    }
}

} // namespace console
