// The I/O floor of findkey: reads all of standard input in 64 KiB blocks and
// writes "enter the size " and as many element prompts as the first line
// says, in 64 KiB blocks, and nothing else. No program that reads that input
// and shows those prompts can do less.
//   floor < values
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace {

char in[1 << 16];
char out[1 << 16];
std::size_t used = 0;

void flush()
{
    for (std::size_t done = 0; done < used;) {
        const ssize_t w = write(1, out + done, used - done);
        if (w <= 0)
            std::exit(1);
        done += static_cast<std::size_t>(w);
    }
    used = 0;
}

void put(const char* s, std::size_t n)
{
    if (n > sizeof out - used)
        flush();
    std::memcpy(out + used, s, n);
    used += n;
}

} // namespace

int main()
{
    ssize_t n = read(0, in, sizeof in);
    const long count = n > 0 ? std::strtol(in, nullptr, 10) : 0;
    put("enter the size ", 15);
    for (long i = 0; i < count; ++i)
        put("enter the element in array\n", 27);
    while (n > 0)
        n = read(0, in, sizeof in);
    flush();
    return 0;
}
