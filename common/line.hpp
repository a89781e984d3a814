// A line of input, and the storage that holds one of any length.
//
// A line is either bytes in memory or a stretch of a regular file that is
// read again, in blocks, whenever it is written. Left in its file, a line of
// any length costs no memory, and its bytes are copied once, by the system,
// straight into the output buffer.
//
// Relies on: platform.hpp for reading a file at an offset and for advice on
// large buffers; output.hpp for the buffer that a line is written into.
#pragma once

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string_view>

#include "output.hpp"
#include "platform.hpp"

namespace console {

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

// Copies a line, which holds no newline, into the output buffer in blocks,
// and lets `edit` change each block in place before it is kept.
template <class Edit> void write(Output& out, const Line& line, Edit edit)
{
    for (std::size_t at = 0; at < line.size();) {
        const std::span<char> room = out.room();
        if (room.empty())
            return; // output has failed
        const std::size_t got = line.copy(at, room.data(), std::min(room.size(), line.size() - at));
        if (got == 0)
            return; // the rest of the line is gone from its file
        edit(room.first(got));
        out.commit(got);
        at += got;
    }
}

// Writes a line as it is.
inline void write(Output& out, const Line& line)
{
    if (line.in_memory())
        out.write(line.bytes());
    else
        write(out, line, [](std::span<char> /*block*/) {});
}

// Writes a line with every `from` written as `to`, in one pass over the
// output buffer.
inline void write_replacing(Output& out, const Line& line, char from, char to)
{
    write(out, line, [=](std::span<char> block) { std::replace(block.begin(), block.end(), from, to); });
}

// A growable byte string for a line of any length.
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

} // namespace console
