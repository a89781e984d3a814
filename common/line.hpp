// The text of one line of input, of any length, in memory that grows with it.
//
// Relies on: platform.hpp for advice on large buffers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "platform.hpp"

namespace console {

class Line {
public:
    Line() = default;
    Line(const Line&) = delete;
    Line& operator=(const Line&) = delete;
    ~Line() { std::free(data_); }

    std::string_view text() const { return {data_, size_}; }

    // Adds n bytes at the end; false, with nothing changed, when memory runs out.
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
