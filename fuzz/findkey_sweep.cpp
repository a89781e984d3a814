// Puts each kind of token that the integer reader meets at every offset of
// its 64-byte window, and across the window's end and the read block's
// end, and compares findkey with the model of its dialogue on each input,
// as the fuzz target does: standard output, standard error, the exit status
// and where a file of input is left for the next reader. Fuzzing reaches a
// given offset only by luck; this reaches each one, in a few seconds.
//
// The count is written in 8 bytes, so that the reader's first window
// starts right after it, at byte 8 of the input: where a window starts
// after the number before it. The token follows after white space, then
// the key and more numbers, so that the position reported and the offset
// left both tell how the token was read.
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "byte_classes.hpp"
#include "driver.hpp"

#undef main // this file's own: the build renames the program's

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

constexpr std::size_t window = console::window;
constexpr std::size_t window_start = 8;

// A delivery from a file, each read cut to at most `block` bytes (0: as
// large as asked), then the input.
void run(const std::string& input, unsigned block, std::string_view what)
{
    std::string data = block == 0 ? std::string(1, '\0') : std::string{'\x02', static_cast<char>(block)};
    data += input;
    fuzz::what_runs = what;
    LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(data.data()), data.size());
}

// "00000003", white space up to `at`, the token, then the key and more.
std::string input_with(std::string_view token, std::string_view space, std::size_t at)
{
    std::string input = "00000003";
    while (input.size() < at)
        input += space;
    input.resize(at, ' '); // a separator of two bytes may not fit whole
    input.append(token).append(space).append("45").append(space).append("7");
    for (int i = 0; i < 20; ++i) // enough bytes after it for a whole window
        input.append(space).append("123456");
    return input;
}

std::string describe(std::string_view token, std::string_view space, std::size_t at, unsigned block)
{
    std::string what = "token \"";
    for (const char c : token) {
        char shown[8];
        std::snprintf(shown, sizeof shown, c >= ' ' && c <= '~' ? "%c" : "\\x%02x", c & 0xFF);
        what += shown;
    }
    char rest[160];
    std::snprintf(rest, sizeof rest,
        "\" at byte %zu (window offset %zu), white space 0x%02x%s, reads of %u bytes", at, at - window_start,
        space[0] & 0xFF, space.size() > 1 ? " 0x0a" : "", block);
    return what + rest;
}

} // namespace

int main()
{
    using namespace std::string_view_literals;
    const std::string_view tokens[] = {"45", "+45", "-45", "0045", "-0045", "+0045", "450", "4", "5", "+",
        "-", "+-45", "--45", "-+45", "7-45", "7+45", "45-", "00000045", "12345645", "12345678", "-00000045",
        "000000045", "100000045", "123456789", "0000000045", "2147483645", "1234567890", "-2147483648",
        "4294967341", "-4294967251", "18446744073709551661", "x", "45x", "\0"sv, "45\0"sv};
    const std::string_view spaces[] = {" ", "\t", "\n", "\v", "\f", "\r", "\r\n"};
    if (!fuzz::kernel_runs())
        return 77; // skipped
    std::size_t runs = 0;
    for (const std::string_view token : tokens) {
        // Its first byte at each offset of the window, and so its last byte
        // too, and on past the window's end.
        for (std::size_t start = window_start; start < window_start + window + 8; ++start) {
            for (const std::string_view space : spaces) {
                if (space == "\r\n" && !fuzz::crlf)
                    continue; // a CR and a newline are each white space: nothing new
                run(input_with(token, space, start), 0, describe(token, space, start, 0));
                ++runs;
            }
            // The read block ending just before the token, inside it and
            // just after it; each read of the file ends there or a block
            // later.
            for (std::size_t end = start - 1; end <= start + token.size() + 1; ++end) {
                const auto block = static_cast<unsigned>(end);
                run(input_with(token, " ", start), block, describe(token, " ", start, block));
                ++runs;
            }
        }
    }
    std::printf("%zu runs, each as the model says\n", runs);
    return 0;
}
