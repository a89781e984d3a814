// The text of one line of input, of any length, in memory that grows with
// it without copying what it holds (where the system allows), and in
// proportion to its size. Input is read straight into the room at its
// end: room() hands out free space, keep() takes what was put there.
//
// Relies on: growable_memory.hpp for memory that grows in place.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "growable_memory.hpp"

namespace console {

class Line {
public:
    Line() = default;
    Line(const Line&) = delete;
    Line& operator=(const Line&) = delete;
    ~Line() { sys::free_growable(data_, capacity_); }

    std::string_view text() const { return {data_, size_}; }

    // At least n bytes (n > 0) of free space after the text, or nullptr,
    // with nothing changed, when memory runs out.
    char* room(std::size_t n)
    {
        if (n > capacity_ - size_) {
            // Doubled, from a page: a short line costs a page or two.
            std::size_t want = std::max<std::size_t>(capacity_, 4096);
            while (want - size_ < n) {
                if (want > SIZE_MAX / 2)
                    return nullptr;
                want *= 2;
            }
            char* grown = sys::grow(data_, capacity_, want);
            if (grown == nullptr)
                return nullptr;
            data_ = grown;
            capacity_ = want;
        }
        return data_ + size_;
    }

    // Makes the first n bytes of the room part of the text.
    void keep(std::size_t n) { size_ += n; }

    void drop_last() { --size_; }

    // Writes every `from` in the text as `to`.
    void replace(char from, char to)
    {
        // Branch-free, so that compilers do it many bytes at a time.
        for (char& c : std::span<char>(data_, size_))
            c = c == from ? to : c;
    }

private:
    char* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

} // namespace console
