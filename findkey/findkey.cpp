// findkey: asks how many integers follow, reads them, and reports the
// 1-based position of the first one equal to 45, or that there is none.
#include <cstdint>

#include "input.hpp"
#include "output.hpp"
#include "read_integers.hpp"
#include "repeated_line.hpp"

int main()
{
    constexpr std::int32_t key = 45;
    console::Output out("findkey");
    console::Input in(out); // shows what out holds before each wait for input
    console::IntegerReader numbers(in);
    console::RepeatedLine prompt(out, "enter the element in array");

    std::int32_t count = 5; // stays 5 when the count cannot be read
    out.print("enter the size ");
    numbers.read(count);

    // Each value is compared as it arrives, so memory stays the same for any
    // count. A value that could not be read never matches.
    std::int32_t position = 0; // of the first match; 0 while there is none
    for (std::int32_t i = 0; i < count;) {
        // The values already read, and their prompts, all at once; the key's
        // place among them, without reading what each value is.
        std::int32_t first_key = 0;
        if (const std::int32_t values = numbers.skim(count - i, key, first_key); values != 0) {
            prompt.write(values);
            if (first_key < values && position == 0)
                position = i + first_key + 1;
            i += values;
            continue;
        }
        prompt.write();
        std::int32_t value = 0;
        if (numbers.read(value) && value == key && position == 0)
            position = i + 1;
        ++i;
        if (numbers.exhausted() && out.failed())
            break; // nothing more can be read, and nothing more can be shown
    }

    if (position != 0)
        out.print("element %d found at %d position", key, position);
    else
        out.print("element not found");

    in.release();
    return out.close(in.error());
}
