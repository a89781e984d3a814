// The least work of any findkey: reads all of standard input in 64 KiB
// blocks, and writes "enter the size " and as many element prompts as the
// first line says, from a block that holds many prompts, with writev: no
// copy a prompt, and as few system calls as the kernel allows. No program
// that reads that input and shows those prompts can do less.
//   floor < values
#include <sys/uio.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>

namespace {

constexpr char prompt[] = "enter the element in array\n";
constexpr std::size_t prompt_size = sizeof prompt - 1;
constexpr std::size_t copies = (1 << 16) / prompt_size;

char in[1 << 16];
char block[copies * prompt_size];

// Writes all of the parts, advancing through them as writes take them.
void write_all(iovec* part, int count)
{
    while (count > 0) {
        ssize_t put = writev(1, part, count < IOV_MAX ? count : IOV_MAX);
        if (put <= 0)
            std::exit(1);
        for (; count > 0 && static_cast<std::size_t>(put) >= part->iov_len; ++part, --count)
            put -= static_cast<ssize_t>(part->iov_len);
        if (count > 0) {
            part->iov_base = static_cast<char*>(part->iov_base) + put;
            part->iov_len -= static_cast<std::size_t>(put);
        }
    }
}

} // namespace

int main()
{
    ssize_t n = read(0, in, sizeof in);
    long count = n > 0 ? std::strtol(in, nullptr, 10) : 0;
    for (std::size_t i = 0; i < copies; ++i)
        std::memcpy(block + i * prompt_size, prompt, prompt_size);
    static iovec parts[1 << 12];
    int used = 0;
    parts[used++] = {const_cast<char*>("enter the size "), 15};
    while (count > 0) {
        const long now = count < static_cast<long>(copies) ? count : static_cast<long>(copies);
        parts[used++] = {block, static_cast<std::size_t>(now) * prompt_size};
        count -= now;
        if (used == sizeof parts / sizeof *parts || count == 0) {
            write_all(parts, used);
            used = 0;
        }
    }
    write_all(parts, used);
    while (n > 0)
        n = read(0, in, sizeof in);
    return 0;
}
