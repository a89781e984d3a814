// evenloop: runs over 2..9 twice with the same odd test; the first pass skips
// odd values, the second stops at the first one.
#include <cstdint>

#include "output.hpp"

int main()
{
    console::Output out("evenloop");

    for (std::int32_t value = 2; value <= 9; ++value) {
        if (value % 2 == 1)
            continue;
        out.print("\n%d", value);
    }
    out.put('\n');

    for (std::int32_t value = 2; value <= 9; ++value) {
        if (value % 2 == 1)
            break;
        out.print("\n%d", value);
    }
    out.put('\n');

    out.write("get lost");
    return out.close();
}
