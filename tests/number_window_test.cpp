// The numbers that a 64-byte window finds, one row a case: a short text
// placed among blanks, the whole numbers found in it (each as written, with
// its sign), those equal to the key, and where the window stops. A row with
// no offset of its own is checked at every offset where it lies wholly
// before the window's last byte; the others are placed where they meet
// that end. A mask that drops a number only slows the reader (it reads
// that number byte by byte), so only a check like this one sees it.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "number_window.hpp"

namespace {

using Numbers = std::vector<std::string_view>;

struct Row {
    const char* name;
    std::string_view text;
    Numbers whole; // the whole numbers found, in order
    std::int32_t key;
    Numbers equal; // those of them equal to the key
    int stop; // where in the text the window stops; -1 where it does not
    int offset = -1; // where the text starts in the window; -1: every offset
};

constexpr unsigned window = 64;

// clang-format off: a row a line, as far as a line allows
const Row rows[] = {
    {"the key", "45", {"45"}, 45, {"45"}, -1},
    {"the key with signs", "-45 +45", {"-45", "+45"}, 45, {"+45"}, -1},
    {"a negative key", "-45 +45 45", {"-45", "+45", "45"}, -45, {"-45"}, -1},
    {"leading zeros", "045 0045 00000045 -045", {"045", "0045", "00000045", "-045"}, 45,
        {"045", "0045", "00000045"}, -1},
    {"near misses", "450 4500 145 46 54 4 5 405", {"450", "4500", "145", "46", "54", "4", "5", "405"}, 45, {},
        -1},
    {"one to nine digits", "1 22 333 4444 55555 666666 7777777 88888888 999999999",
        {"1", "22", "333", "4444", "55555", "666666", "7777777", "88888888", "999999999"}, 45, {}, -1},
    {"a key of seven digits", "01234567 -1234567 11234567 1234567",
        {"01234567", "-1234567", "11234567", "1234567"}, 1234567, {"01234567", "1234567"}, -1},
    {"zero as the key, signed or not", "0 00 -0 +0 10 01", {"0", "00", "-0", "+0", "10", "01"}, 0,
        {"0", "00", "-0", "+0"}, -1},
    {"every kind of white space", "\t45\n46\v47\f48\r49 50", {"45", "46", "47", "48", "49", "50"}, 45, {"45"},
        -1},
    {"a minus right after a number begins the next", "7-45", {"7", "-45"}, -45, {"-45"}, -1},
    {"a plus right after a number begins the next", "7+45", {"7", "+45"}, 45, {"+45"}, -1},
    {"a lone sign stops the window", "12 - 45", {"12"}, 45, {}, 3},
    {"a sign before a sign stops the window", "+-45", {}, 45, {}, 0},
    {"a minus before a minus", "--45 45", {}, 45, {}, 0},
    {"a sign at the end of a number, then nothing", "4-", {"4"}, 45, {}, 1},
    {"a letter stops the window", "12 x 45", {"12"}, 45, {}, 3},
    {"a letter right after a number ends it whole", "45x", {"45"}, 45, {"45"}, 2},
    {"a dot right after a number", "45.0", {"45"}, 45, {"45"}, 2},
    {"a zero byte stops the window",
        std::string_view("12\0"
                         "45",
            5),
        {"12"}, 45, {}, 2},
    {"a byte above 127 stops the window", "45 \x80 45", {"45"}, 45, {"45"}, 3},
    {"nothing but blanks", "     ", {}, 45, {}, -1},
    // Where the text meets the window's last byte, whose next byte is not
    // known: a number that reaches it is not whole.
    {"the key cut by the window's end", "45", {}, 45, {}, -1, 62},
    {"the key right before the window's last byte", "45", {"45"}, 45, {"45"}, -1, 61},
    {"a sign and the key cut by the window's end", "-45", {}, -45, {}, -1, 61},
    {"a number whole, the next cut", "12 45", {"12"}, 45, {}, -1, 59},
    {"a sign in the last byte", "12 -", {"12"}, 45, {}, 3, 60},
    {"a window full of numbers", "1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 45 1",
        {"1", "1", "1", "1", "1", "1", "1", "1", "1", "1", "1", "1", "1", "1", "1", "1", "1", "1", "1", "1",
            "1", "1", "1", "1", "1", "1", "1", "1", "1", "1", "1"},
        45, {}, -1, 0},
};
// clang-format on

// The numbers whose last digits `ends` marks, each as written in `w`, with
// the sign right before it; false when the negatives mask disagrees with
// a sign.
bool numbers_at(const char* w, const console::NumberWindow& found, std::uint64_t ends, Numbers& numbers)
{
    for (unsigned end = 0; end < window; ++end) {
        if ((ends >> end & 1) == 0)
            continue;
        unsigned start = end;
        while (start > 0 && (found.digits >> (start - 1) & 1) != 0)
            --start;
        if (start > 0 && (w[start - 1] == '-' || w[start - 1] == '+'))
            --start;
        const bool minus = w[start] == '-';
        if (minus != ((found.negatives >> (end + 1) & 1) != 0))
            return false;
        numbers.emplace_back(w + start, end + 1 - start);
    }
    return true;
}

std::string show(const Numbers& numbers)
{
    std::string text = "{";
    for (std::string_view number : numbers)
        text.append(text.size() > 1 ? ", " : "").append(number);
    return text + "}";
}

// Checks a row with its text at `offset`; false, with what differs told,
// when the window finds otherwise.
bool check(const Row& row, unsigned offset)
{
    char w[window + 8]; // a text placed at the end may go on past the window
    std::memset(w, ' ', sizeof w);
    std::memcpy(w + offset, row.text.data(), row.text.size());
    const console::NumberWindow found = console::find_numbers(w);
    Numbers whole;
    Numbers equal;
    const bool signs_agree = numbers_at(w, found, found.ends, whole) &&
        numbers_at(w, found, console::ends_equal_to(w, found, row.key), equal);
    // Where a text placed at the end is cut, the stop past it is not seen.
    const unsigned stop = row.stop < 0 ? window : offset + static_cast<unsigned>(row.stop);
    if (signs_agree && whole == row.whole && equal == row.equal && found.stop == stop)
        return true;
    std::printf(
        "FAIL %s, at offset %u: whole %s, equal to %d %s, stop at %u%s; expected %s, %s, stop at %u\n",
        row.name, offset, show(whole).c_str(), row.key, show(equal).c_str(), found.stop,
        signs_agree ? "" : ", a sign that the negatives disagree with", show(row.whole).c_str(),
        show(row.equal).c_str(), stop);
    return false;
}

} // namespace

int main()
{
    int failed = 0;
    int checked = 0;
    for (const Row& row : rows) {
        const unsigned first = row.offset < 0 ? 0 : static_cast<unsigned>(row.offset);
        // At every offset where a blank follows the text within the window.
        const unsigned last = row.offset < 0 ? window - 1 - static_cast<unsigned>(row.text.size()) : first;
        for (unsigned offset = first; offset <= last; ++offset) {
            failed += check(row, offset) ? 0 : 1;
            ++checked;
        }
    }
    std::printf("%d of %d placements of %zu rows as expected\n", checked - failed, checked, std::size(rows));
    return failed == 0 ? 0 : 1;
}
