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
// starts right after the last character used. A line of a regular file is
// left in the file and read again when it is written, whatever its length.
//
// On Windows the streams are switched to binary and the runtime's text mode
// is done here instead: a newline goes out as CR LF, CR LF comes in as a
// newline, and Ctrl-Z ends the input. Doing it here keeps file offsets exact
// and lets large blocks pass through unchanged.
#pragma once

#include <algorithm>
#include <bit>
#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <span>
#include <string_view>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <stdio.h> // SEEK_CUR
#else
#include <sys/mman.h>
#include <sys/stat.h>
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
// Windows reads every line into memory.
inline long long file_position(int /*fd*/) { return -1; }
inline long long read_at(int /*fd*/, char* /*p*/, std::size_t /*n*/, long long /*offset*/) { return -1; }
inline void advise_large(void* /*p*/, std::size_t /*n*/) {}
#else
inline constexpr bool crlf = false;
inline void binary(int /*fd*/) {}
inline long long read(int fd, char* p, std::size_t n) { return ::read(fd, p, n); }
inline long long write(int fd, const char* p, std::size_t n) { return ::write(fd, p, n); }
inline void seek_back(int fd, std::size_t n) { lseek(fd, -static_cast<off_t>(n), SEEK_CUR); }

// Where a regular file open on fd stands, or -1 for anything else.
inline long long file_position(int fd)
{
    struct stat st {};
    return fstat(fd, &st) == 0 && S_ISREG(st.st_mode) ? lseek(fd, 0, SEEK_CUR) : -1;
}

inline long long read_at(int fd, char* p, std::size_t n, long long offset)
{
    return pread(fd, p, n, static_cast<off_t>(offset));
}

// Large buffers fill faster with huge pages: far fewer page faults.
inline void advise_large(void* p, std::size_t n)
{
#ifdef MADV_HUGEPAGE
    if (n >= (std::size_t{2} << 20))
        madvise(static_cast<char*>(p) - reinterpret_cast<std::uintptr_t>(p) % 4096, n, MADV_HUGEPAGE);
#endif
}
#endif
} // namespace sys

// A line of input without its newline: bytes in memory, or a stretch of a
// regular file that is read again, in blocks, whenever it is written. Left
// in its file, a line of any length costs no memory, and its bytes are
// copied once, by the system, straight into the output buffer.
class Line {
public:
    explicit Line(std::string_view bytes) : bytes_(bytes), size_(bytes.size()) {}
    Line(int fd, long long offset, std::size_t size) : fd_(fd), offset_(offset), size_(size) {}

    std::size_t size() const { return size_; }
    bool in_memory() const { return fd_ < 0; }
    std::string_view bytes() const { return bytes_; }

    // Copies up to n bytes from position `at` to p; how many it copied, 0
    // when the rest cannot be read (the file has shrunk, or fails).
    std::size_t copy(std::size_t at, char* p, std::size_t n) const
    {
        if (in_memory()) {
            const std::string_view part = bytes_.substr(at, n);
            std::memcpy(p, part.data(), part.size());
            return part.size();
        }
        for (;;) {
            const long long got = sys::read_at(fd_, p, n, offset_ + static_cast<long long>(at));
            if (got >= 0 || errno != EINTR)
                return got > 0 ? static_cast<std::size_t>(got) : 0;
        }
    }

private:
    std::string_view bytes_;
    int fd_ = -1;
    long long offset_ = 0;
    std::size_t size_;
};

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

    // Writes a line, which holds no newline.
    void write(const Line& line)
    {
        if (line.in_memory())
            write(line.bytes());
        else
            write_replacing(line, '\0', '\0'); // copies only: nothing is replaced
    }

    // Writes a line, which holds no newline, with every `from` written as
    // `to`, in one pass over the output buffer.
    void write_replacing(const Line& line, char from, char to)
    {
        for (std::size_t at = 0; at < line.size() && error_ == 0;) {
            if (used_ == sizeof buf_)
                flush();
            const std::span<char> room(buf_ + used_, sizeof buf_ - used_);
            const std::size_t got = line.copy(at, room.data(), std::min(room.size(), line.size() - at));
            if (got == 0)
                break; // the rest of the line is gone from its file
            if (from != to)
                for (char& c : room.first(got))
                    c = c == from ? to : c;
            used_ += got;
            at += got;
        }
    }

    void put(char c) { write(std::string_view(&c, 1)); }

    // Writes a text and a newline.
    void line(std::string_view s)
    {
        if (!sys::crlf && s.size() < sizeof buf_ - used_ && error_ == 0) { // the common case, in one copy
            std::memcpy(buf_ + used_, s.data(), s.size());
            buf_[used_ + s.size()] = '\n';
            used_ += s.size() + 1;
            return;
        }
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
        write_through({buf_, used_});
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

    // Writes straight to standard output, past the buffer.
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
        for (std::string_view part : parts) {
            while (!part.empty()) {
                const long long n = sys::write(2, part.data(), part.size());
                if (n <= 0)
                    return; // nowhere left to report to
                part.remove_prefix(static_cast<std::size_t>(n));
            }
        }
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
            sys::advise_large(data_, capacity_);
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

    // Reads the rest of the line, up to a newline that is used up and not
    // part of the line, or up to the end of input; empty when input has
    // ended. A zero byte ends the line's text, as in a C string. The line
    // of a regular file stays in the file, where only its end is looked
    // for; any other line is read into `storage`.
    Line read_line(Bytes& storage)
    {
        const long long start = pos_ == end_ && !ended_ ? sys::file_position(0) : -1;
        if (start < 0) {
            read_into(storage);
            const std::string_view line(storage.data(), storage.size());
            return Line(line.substr(0, line.find('\0')));
        }
        std::size_t length = 0;
        std::size_t text = SIZE_MAX; // where a zero byte ends the text
        while (pos_ < end_ || refill()) {
            const std::string_view block(buf_ + pos_, end_ - pos_);
            const std::size_t take = std::min(block.find('\n'), block.size());
            if (text == SIZE_MAX) {
                if (const std::size_t zero = block.substr(0, take).find('\0'); zero != std::string_view::npos)
                    text = length + zero;
            }
            length += take;
            pos_ += take;
            if (take < block.size()) {
                ++pos_; // the newline
                break;
            }
        }
        return {0, start, std::min(length, text)};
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
        std::memset(buf_, stop, stops);
    }

private:
    static bool is_space(int c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
    static bool is_digit(int c) { return c >= '0' && c <= '9'; }

    static constexpr std::int64_t pow10[9] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000};

    // How many of the 8 bytes at p are decimal digits before the first one
    // that is not, and the number that they write. The 8 bytes are taken as
    // one word, so a number costs a few instructions rather than a few per
    // digit.
    static std::size_t eight_digits(const char* p, std::uint64_t& value)
    {
        static_assert(std::endian::native == std::endian::little, "the first byte is the lowest");
        constexpr std::uint64_t ones = 0x0101010101010101;
        std::uint64_t word = 0;
        std::memcpy(&word, p, sizeof word);
        // A byte below '0' borrows and one above '9' carries into its top
        // bit. Only bytes above the first non-digit can be disturbed by
        // that, and they are not used.
        const std::uint64_t digits = word - '0' * ones;
        const std::uint64_t others = (digits | (word + (0x80 - ':') * ones)) & 0x80 * ones;
        const std::size_t count = others != 0 ? static_cast<std::size_t>(std::countr_zero(others)) / 8 : 8;
        if (count == 0)
            return 0;
        // Leading zero bytes in place of the bytes that are not digits, then
        // pairs, fours and the eight digits combined.
        std::uint64_t v = digits << (8 * (8 - count));
        v = (v * 10 + (v >> 8)) & 0x00FF00FF00FF00FF;
        v = (v * 100 + (v >> 16)) & 0x0000FFFF0000FFFF;
        v = (v * 10000 + (v >> 32)) & 0xFFFFFFFF;
        value = v;
        return count;
    }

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

    void read_into(Bytes& line)
    {
        while (pos_ < end_ || refill()) {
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
                return;
            }
        }
    }

    int peek() { return pos_ < end_ || refill() ? static_cast<unsigned char>(buf_[pos_]) : -1; }

    // The end of input, or a read error, is final: every later read fails.
    bool refill()
    {
        if (ended_)
            return false;
        out_.flush(); // the program is about to wait: show what it has said
        for (;;) {
            const long long n = sys::read(0, buf_, sizeof buf_ - stops);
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
                std::memset(buf_ + end_, stop, stops);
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
    // The bytes read, and behind them stop bytes that are neither spaces
    // nor digits, so that a scan needs no bounds check of its own.
    static constexpr char stop = '\0';
    static constexpr std::size_t stops = 8;
    char buf_[(1 << 16) + stops];
};

} // namespace console
