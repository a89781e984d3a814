// charsum: adds 2 to the character code of the letter a and prints the sum.
#include <cstdint>

#include "output.hpp"

int main()
{
    console::Output out("charsum");

    const signed char letter = 'a';
    const std::int32_t sum = std::int32_t{letter} + 2; // widened first, then added

    out.print(" sum= %d", sum);
    return out.close();
}
