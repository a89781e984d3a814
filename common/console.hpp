// Console input and output for small dialogue programs, without stdio's
// per-call cost and without its silent failures.
//
// Output collects in one buffer that is written when the program is about to
// wait for input, when the buffer is full, and when the program ends, so a
// prompt is always on its way before the program waits for the reply, and
// answers that are already there cost no system call per prompt. A write
// error is remembered and turns into exit status 1 with a message.
//
// Input is read in blocks. Whatever was read ahead and not used is handed
// back to a seekable input at the end, so the next reader of a shared file
// starts right after the last character used.
//
// On Windows the streams are switched to binary and the runtime's text mode
// is done here instead: a newline goes out as CR LF, CR LF comes in as a
// newline, and Ctrl-Z ends the input. Doing it here keeps file offsets exact and lets large blocks pass
// through unchanged.
#pragma once

#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string_view>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <stdio.h> // SEEK_CUR
#else
#include <unistd.h>
#endif

namespace console {

namespace sys {
#ifdef _WIN32
inline constexpr bool crlf = true;
inline void binary(int fd) { _setmode(fd, _O_BINARY); }
inline long long read(int fd, char* p, std::size_t n)
{
    return _read(fd, p, static_cast<unsigned>(n < INT_MAX ? n : INT_MAX));
}
inline long long write(int fd, const char* p, std::size_t n)
{
    return _write(fd, p, static_cast<unsigned>(n < (1U << 30) ? n : (1U << 30)));
}
inline void seek_back(int fd, std::size_t n) { _lseeki64(fd, -static_cast<long long>(n), SEEK_CUR); }
#else
inline constexpr bool crlf = false;
inline void binary(int /*fd*/) {}
inline long long read(int fd, char* p, std::size_t n) { return ::read(fd, p, n); }
inline long long write(int fd, const char* p, std::size_t n) { return ::write(fd, p, n); }
inline void seek_back(int fd, std::size_t n) { lseek(fd, -static_cast<off_t>(n), SEEK_CUR); }
#endif
} // namespace sys

// One argument of Output::print: a number for %d or a text for %s.
struct Arg {
    Arg(std::int32_t v) : number(v), is_text(false) {}
    Arg(std::string_view v) : text(v), is_text(true) {}
    std::int32_t number = 0;
    std::string_view text;
    bool is_text;
};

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

    // Writes a text and a newline.
    void line(std::string_view s)
    {
        write(s);
        put('\n');
    }

    // Writes a format whose %d and %s take the arguments in turn. The format
    // is always the program's own text; what the user typed only ever comes
    // in as an argument.
    template <class... Args> void print(std::string_view format, const Args&... args)
    {
        print_args(format, {Arg(args)...});
    }

    // True once a write has failed; nothing more is written after that.
    bool failed() const { return error_ != 0; }

    // Writes what is buffered; false once any write has failed.
    bool flush()
    {
        for (std::size_t done = 0; done < used_ && error_ == 0;) {
            const long long n = sys::write(1, buf_ + done, used_ - done);
            if (n > 0)
                done += static_cast<std::size_t>(n);
            else if (n < 0 && errno != EINTR)
                error_ = errno;
            else if (n == 0)
                error_ = EIO;
        }
        used_ = 0;
        return error_ == 0;
    }

    // Ends the program's output: the exit status is 0 when everything reached
    // standard output, and 1 with a message on standard error when not.
    int close()
    {
        if (flush())
            return 0;
        report("write error: ", std::strerror(error_));
        return 1;
    }

    // Leaves at once, with status 1, on a failure that the program cannot
    // go on from.
    [[noreturn]] void fail(const char* what, int error)
    {
        flush();
        report(what, std::strerror(error));
        std::_Exit(1);
    }

private:
    void append(std::string_view s)
    {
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

    void write_through(std::string_view s)
    {
        while (!s.empty() && error_ == 0) {
            const long long n = sys::write(1, s.data(), s.size());
            if (n > 0)
                s.remove_prefix(static_cast<std::size_t>(n));
            else if (n < 0 && errno != EINTR)
                error_ = errno;
            else if (n == 0)
                error_ = EIO;
        }
    }

    void print_args(std::string_view format, std::initializer_list<Arg> args)
    {
        const Arg* next = args.begin();
        for (std::size_t pc; (pc = format.find('%')) != std::string_view::npos;) {
            write(format.substr(0, pc));
            const char conv = pc + 1 < format.size() ? format[pc + 1] : '%';
            format.remove_prefix(pc + 2 <= format.size() ? pc + 2 : format.size());
            if ((conv == 'd' || conv == 's') && next != args.end()) {
                const Arg& arg = *next++;
                if (arg.is_text)
                    write(arg.text);
                else
                    number(arg.number);
            } else {
                put('%');
            }
        }
        write(format);
    }

    void number(std::int32_t v)
    {
        char digits[12];
        char* p = digits + sizeof digits;
        // Work in the negative range, which holds every int32 value.
        std::int32_t rest = v < 0 ? v : -v;
        do {
            *--p = static_cast<char>('0' - rest % 10);
            rest /= 10;
        } while (rest != 0);
        if (v < 0)
            *--p = '-';
        write(std::string_view(p, static_cast<std::size_t>(digits + sizeof digits - p)));
    }

    // Standard error stays in the runtime's own mode, so "\n" suits every platform.
    void report(const char* what, const char* reason) const
    {
        const std::string_view parts[] = {program_, ": ", what, reason, "\n"};
        for (std::string_view part : parts)
            for (long long n = 0; !part.empty(); part.remove_prefix(static_cast<std::size_t>(n)))
                if ((n = sys::write(2, part.data(), part.size())) <= 0)
                    return;
    }

    const char* program_;
    std::size_t used_ = 0;
    int error_ = 0;
    char buf_[1 << 16];
};

// A growable byte string for input of any length.
class Bytes {
public:
    Bytes() = default;
    Bytes(const Bytes&) = delete;
    Bytes& operator=(const Bytes&) = delete;
    ~Bytes() { std::free(data_); }

    char* data() { return data_; }
    std::size_t size() const { return size_; }

    // The bytes up to the first zero byte, or all of them.
    std::string_view text() const
    {
        const void* zero = size_ != 0 ? std::memchr(data_, '\0', size_) : nullptr;
        return {data_,
            zero != nullptr ? static_cast<std::size_t>(static_cast<const char*>(zero) - data_) : size_};
    }

    // False, with nothing changed, when memory runs out.
    bool append(const char* p, std::size_t n)
    {
        if (n > capacity_ - size_) {
            std::size_t want = capacity_ != 0 ? capacity_ : (1 << 16);
            while (want - size_ < n) {
                if (want > SIZE_MAX / 2)
                    return false;
                want *= 2;
            }
            void* grown = std::realloc(data_, want);
            if (grown == nullptr)
                return false;
            data_ = static_cast<char*>(grown);
            capacity_ = want;
        }
        if (n != 0)
            std::memcpy(data_ + size_, p, n);
        size_ += n;
        return true;
    }

    void drop_last() { --size_; }

private:
    char* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

class Input {
public:
    explicit Input(Output& out) : out_(out) { sys::binary(0); }
    Input(const Input&) = delete;
    Input& operator=(const Input&) = delete;

    // Reads one decimal integer: white space, an optional sign, then digits.
    // A number beyond the int32 range gives the nearest end of the range.
    // On failure the target keeps its value; the character that stopped the
    // read stays unread, but a sign before it is used up.
    bool read_int(std::int32_t& target)
    {
        if (exhausted_)
            return false;
        const auto space = [](int ch) { return ch == ' ' || (ch >= '\t' && ch <= '\r'); };
        int c = peek();
        while (space(c))
            c = next();
        const bool negative = c == '-';
        if (c == '-' || c == '+')
            c = next();
        if (c < '0' || c > '9') {
            // Unless a sign or a space stopped it, the next read would stop
            // at the same place, and so would every read after it.
            exhausted_ = c != '-' && c != '+' && !space(c);
            return false;
        }
        const std::int64_t limit = negative ? -std::int64_t{INT32_MIN} : INT32_MAX;
        std::int64_t magnitude = 0;
        for (; c >= '0' && c <= '9'; c = next()) {
            magnitude = magnitude * 10 + (c - '0');
            if (magnitude > limit)
                magnitude = limit;
        }
        target = static_cast<std::int32_t>(negative ? -magnitude : magnitude);
        return true;
    }

    // Reads the rest of the line, up to a newline that is used up and not
    // stored, or up to the end of input. False when input ended before any
    // character of a line.
    bool read_line(Bytes& line)
    {
        for (bool any = false;; any = true) {
            if (pos_ == end_ && !refill())
                return any;
            const char* start = buf_ + pos_;
            const auto* nl = static_cast<const char*>(std::memchr(start, '\n', end_ - pos_));
            const std::size_t take = nl != nullptr ? static_cast<std::size_t>(nl - start) : end_ - pos_;
            if (!line.append(start, take))
                out_.fail("line too long: ", ENOMEM);
            pos_ += take;
            if (nl != nullptr) {
                ++pos_;
                if (sys::crlf && line.size() != 0 && line.data()[line.size() - 1] == '\r')
                    line.drop_last();
                return true;
            }
        }
    }

    // True once no integer read can succeed any more: input has ended, or
    // the next character can never begin a number.
    bool exhausted() const { return exhausted_; }

    // Hands what was read ahead back to a seekable input; a pipe or a
    // terminal keeps nothing to hand back to, and is left as it is.
    void release()
    {
        if (filled_ > pos_)
            sys::seek_back(0, filled_ - pos_);
        pos_ = end_ = filled_ = 0;
    }

private:
    int peek() { return pos_ < end_ || refill() ? static_cast<unsigned char>(buf_[pos_]) : -1; }

    int next()
    {
        ++pos_;
        return peek();
    }

    // The end of input, or a read error, is final: every later read fails.
    bool refill()
    {
        if (ended_)
            return false;
        out_.flush(); // the program is about to wait: show what it has said
        for (;;) {
            const long long n = sys::read(0, buf_, sizeof buf_);
            if (n > 0) {
                pos_ = 0;
                end_ = filled_ = static_cast<std::size_t>(n);
                if constexpr (sys::crlf) {
                    // As in the runtime's text mode, Ctrl-Z ends the input.
                    if (const void* z = std::memchr(buf_, '\x1a', end_)) {
                        end_ = static_cast<std::size_t>(static_cast<const char*>(z) - buf_);
                        ended_ = true;
                    }
                }
                return end_ != 0;
            }
            if (n == 0 || errno != EINTR) {
                ended_ = true;
                return false;
            }
        }
    }

    Output& out_;
    std::size_t pos_ = 0;
    std::size_t end_ = 0; // end of the bytes to use
    std::size_t filled_ = 0; // end of the bytes read
    bool ended_ = false;
    bool exhausted_ = false;
    char buf_[1 << 16];
};

} // namespace console
