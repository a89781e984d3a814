// Standard input read in blocks, for the readers of integers and of lines
// that stand on it: the buffer and where the next unread byte is, refills,
// waits, reads straight into other memory, and bytes handed back.
//
// Before each read that may wait for input (from anything but a file) the
// program's output is flushed, so a prompt is always shown before the
// program waits for its reply; a file is read without a wait, and its
// answers' prompts go out in as few writes as the output allows. Whatever was
// read ahead and not used is handed back to a seekable input by release(),
// so the next reader of a shared file starts right after the last
// character used. With Windows' line ends, Ctrl-Z ends the input, as in the
// runtime's text mode (the line reader turns CR LF into a newline).
//
// A read that fails for good ends the input as its end would, and the
// error is kept for the exit status. A read refused for now by a
// non-blocking descriptor waits until input comes. There is one standard
// input, so a program makes one Input.
//
// Relies on: retrying_io.hpp for reading; system_calls.hpp for seeking and
// the line ends; output.hpp for the output flushed before a wait.
#pragma once

#include <cerrno>
#include <cstddef>
#include <cstring>

#include "output.hpp"
#include "retrying_io.hpp"
#include "system_calls.hpp"

// How much one read asks for; tests make it small.
#ifndef CONSOLE_INPUT_BLOCK
#define CONSOLE_INPUT_BLOCK (1 << 16)
#endif

namespace console {

class Input {
public:
    // How much one read into the buffer asks for.
    static constexpr std::size_t block = CONSOLE_INPUT_BLOCK;
    // Behind the bytes read there are always this many stop bytes, which
    // are neither white space nor digits, so that a reader that scans for
    // those needs no bounds check of its own.
    static constexpr std::size_t stops = 8;
    static constexpr char stop = '\0';

    // Whatever `out` holds is written before each wait for input.
    explicit Input(Output& out) : out_(out)
    {
        std::memset(buf_, stop, stops);
        sys::binary(0);
        file_ = sys::seekable(0);
    }
    Input(const Input&) = delete;
    Input& operator=(const Input&) = delete;

    // The next unread byte; left() bytes are there, then the stop bytes.
    const char* next() const { return buf_ + pos_; }
    std::size_t left() const { return end_ - pos_; }

    // Uses up n of the bytes that are there.
    void skip(std::size_t n) { pos_ += n; }

    // The next byte, read when none is there; -1 at the end of input.
    int peek() { return pos_ < end_ || refill() ? static_cast<unsigned char>(buf_[pos_]) : -1; }

    // Reads the next block into the buffer, in place of the bytes there,
    // which must all have been used. False at the end of input, with the
    // buffer as it was, so that release() still knows what was read ahead.
    bool refill()
    {
        const std::size_t got = fill(buf_, block);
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

    // Reads up to n bytes straight into p, past the buffer, which must be
    // used up; 0 at the end of input or on a read error, which are final:
    // every later read gives 0.
    std::size_t fill(char* p, std::size_t n)
    {
        if (ended_)
            return 0;
        if (!file_)
            out_.flush(); // the program may be about to wait: show what it has said
        const long long got = sys::read_some(0, p, n);
        if (got <= 0) {
            error_ = got < 0 ? errno : 0;
            ended_ = true;
            return 0;
        }
        return static_cast<std::size_t>(got);
    }

    // True once the input has ended, or failed.
    bool ended() const { return ended_; }

    // True when standard input is a file, which can go back to bytes read.
    bool file() const { return file_; }

    // Hands back n bytes that fill() read past what is used: to a file,
    // which goes back to them, or else into the buffer, which must be used
    // up and hold them (n at most `block`).
    void give_back(const char* p, std::size_t n)
    {
        if (file_) {
            sys::seek_back(0, n);
            return;
        }
        std::memcpy(buf_, p, n);
        pos_ = 0;
        end_ = filled_ = n;
        std::memset(buf_ + end_, stop, stops);
    }

    // The error that ended the input, or 0 when it simply ended (or has not).
    int error() const { return error_; }

    // Hands what was read ahead back to a seekable input; a pipe or a
    // terminal keeps nothing to hand back to, and is left as it is.
    void release()
    {
        if (filled_ > pos_)
            sys::seek_back(0, filled_ - pos_);
        pos_ = end_ = filled_ = 0;
        std::memset(buf_, stop, stops);
    }

private:
    Output& out_;
    std::size_t pos_ = 0;
    std::size_t end_ = 0; // end of the bytes to use
    std::size_t filled_ = 0; // end of the bytes read
    bool ended_ = false;
    bool file_ = false;
    int error_ = 0; // of the read that ended the input
    // Static, as there is one standard input: a program then runs in a
    // small stack.
    static inline char buf_[block + stops];
};

} // namespace console
