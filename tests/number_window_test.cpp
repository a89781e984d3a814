// The numbers that a scan of a block finds, one row a case: a short text
// placed among blanks in a block of three 64-byte windows, the whole
// numbers found in it (each as written, with its sign), those equal to the
// key, and where the scan stops. A row with no offset of its own is checked
// at every offset where a blank follows it in the block, so that it meets
// each window's end at each of its bytes; the others are placed where they
// meet the block's end. Every kernel that the build holds runs every row,
// on a processor that has it. A scan that drops a number only slows the
// reader (it reads that number byte by byte), so only a check like this
// one sees it.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "cpu_kernels.hpp"

namespace {

using Numbers = std::vector<std::string_view>;

struct Row {
    const char* name;
    std::string_view text;
    Numbers whole; // the whole numbers found, in order
    std::int32_t key;
    Numbers equal; // those of them equal to the key: the first, or none
    int from_end = 0; // where the text starts, counted back from the block's end; 0: everywhere
    std::int32_t most = 1000; // the most numbers asked for
};

constexpr auto window = static_cast<unsigned>(console::window);
constexpr unsigned block = 3 * window;

// `size` zeros with `text` over the last of them.
std::string zeros_then(std::size_t size, std::string_view text)
{
    std::string zeros(size, '0');
    return zeros.replace(size - text.size(), text.size(), text);
}
const std::string zeros_then_key = zeros_then(72, "45"); // across a window's end wherever it starts
const std::string hundred_digits = zeros_then(100, "1").replace(0, 1, "2");

// clang-format off: a row a line, as far as a line allows
const Row rows[] = {
    {"the key", "45", {"45"}, 45, {"45"}},
    {"the key with signs", "-45 +45", {"-45", "+45"}, 45, {"+45"}},
    {"a negative key", "-45 +45 45", {"-45", "+45", "45"}, -45, {"-45"}},
    {"leading zeros", "-045 0045 045", {"-045", "0045", "045"}, 45, {"0045"}},
    {"leading zeros across windows", zeros_then_key, {zeros_then_key}, 45, {zeros_then_key}},
    {"a hundred digits", hundred_digits, {hundred_digits}, 0, {}},
    {"near misses", "450 4500 145 46 54 4 5 405 -45",
        {"450", "4500", "145", "46", "54", "4", "5", "405", "-45"}, 45, {}},
    {"one to nine digits", "1 22 333 4444 55555 666666 7777777 88888888 999999999",
        {"1", "22", "333", "4444", "55555", "666666", "7777777", "88888888", "999999999"}, 45, {}},
    {"a key of seven digits", "-1234567 11234567 01234567 1234567",
        {"-1234567", "11234567", "01234567", "1234567"}, 1234567, {"01234567"}},
    {"a key of one digit", "15 -5 05", {"15", "-5", "05"}, 5, {"05"}},
    {"zero as the key, signed", "10 01 -0 0", {"10", "01", "-0", "0"}, 0, {"-0"}},
    {"zero as the key, with zeros", "10 01 000 0", {"10", "01", "000", "0"}, 0, {"000"}},
    {"every kind of white space", "\t46\n45\v47\f48\r49 50", {"46", "45", "47", "48", "49", "50"}, 45,
        {"45"}},
    {"a minus right after a number begins the next", "7-45", {"7", "-45"}, -45, {"-45"}},
    {"a plus right after a number begins the next", "7+45", {"7", "+45"}, 45, {"+45"}},
    {"a lone sign stops the scan", "12 - 45", {"12"}, 45, {}},
    {"a sign before a sign stops the scan", "+-45 45", {}, 45, {}},
    {"a minus before a minus", "--45 45", {}, 45, {}},
    {"a sign at the end of a number, then a blank", "4- 45", {"4"}, 45, {}},
    {"a letter stops the scan", "12 x 45", {"12"}, 45, {}},
    {"a letter right after a number ends it whole", "45x 45", {"45"}, 45, {"45"}},
    {"a dot right after a number", "45.0", {"45"}, 45, {"45"}},
    {"a zero byte stops the scan",
        std::string_view("12\0"
                         "45",
            5),
        {"12"}, 45, {}},
    {"a byte above 127 stops the scan", "45 \x80 45", {"45"}, 45, {"45"}},
    {"nothing but blanks", "     ", {}, 45, {}},
    {"as many as asked for", "1 2 45 3", {"1", "2"}, 45, {}, 0, 2},
    {"the key the last asked for", "1 2 45 3", {"1", "2", "45"}, 45, {"45"}, 0, 3},
    // Where the text meets the block's end, past which nothing is known:
    // a number that reaches it is not whole.
    {"the key cut by the block's end", "45", {}, 45, {}, 2},
    {"the key right before the block's last byte", "45", {"45"}, 45, {"45"}, 3},
    {"a sign and the key cut by the block's end", "-45", {}, -45, {}, 3},
    {"a number whole, the next cut", "12 45", {"12"}, 45, {}, 5},
    {"a sign in the last byte", "12 -", {"12"}, 45, {}, 4},
    {"a block full of numbers, the key cut",
        "1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 "
        "1 "
        "1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 45",
        Numbers(95, "1"), 45, {}, 192},
};
// clang-format on

std::string show(const Numbers& numbers)
{
    std::string text = "{";
    for (std::string_view number : numbers)
        text.append(text.size() > 1 ? ", " : "").append(number);
    return text + "}";
}

// Checks a row with its text at `offset`, on one kernel; false, with what
// differs told, when the scan finds otherwise.
bool check(const Row& row, unsigned offset, const console::kernels::Kernel& kernel)
{
    char b[block + 8]; // bytes past the block, which the scan must not take
    std::memset(b, ' ', sizeof b);
    std::memcpy(b + offset, row.text.data(), row.text.size());
    std::memset(b + block, '7', sizeof b - block);
    const console::BlockNumbers found = kernel.scan(b, block, row.most, row.key);
    // What the row expects: where its last whole number ends, and the
    // place of the first equal to the key.
    std::size_t used = 0;
    std::size_t at = 0;
    for (std::string_view number : row.whole) {
        at = row.text.find(number, at) + number.size();
        used = offset + at;
    }
    const auto count = static_cast<std::int32_t>(row.whole.size());
    std::int32_t first_equal = count;
    for (std::int32_t i = 0; i < count && !row.equal.empty(); ++i) {
        if (row.whole[static_cast<std::size_t>(i)] == row.equal[0]) {
            first_equal = i;
            break;
        }
    }
    if (found.count == count && found.first_equal == first_equal && found.used == used)
        return true;
    std::printf("FAIL %s, kernel %s, at offset %u: %d numbers, the key's place %d, used %zu; expected %s: "
                "%d, %d, %zu\n",
        row.name, kernel.name, offset, found.count, found.first_equal, found.used, show(row.whole).c_str(),
        count, first_equal, used);
    return false;
}

} // namespace

int main()
{
    int failed = 0;
    int checked = 0;
    for (const console::kernels::Kernel& kernel : console::kernels::all) {
        if (!kernel.runs()) {
            std::printf("kernel %s: not run, as this processor lacks its instructions\n", kernel.name);
            continue;
        }
        for (const Row& row : rows) {
            const auto size = static_cast<unsigned>(row.text.size());
            const unsigned first = row.from_end == 0 ? 0 : block - static_cast<unsigned>(row.from_end);
            // At every offset where a blank follows the text within the block.
            const unsigned last = row.from_end == 0 ? block - 1 - size : first;
            for (unsigned offset = first; offset <= last; ++offset) {
                failed += check(row, offset, kernel) ? 0 : 1;
                ++checked;
            }
        }
    }
    std::printf("%d of %d placements as expected\n", checked - failed, checked);
    return failed == 0 ? 0 : 1;
}
