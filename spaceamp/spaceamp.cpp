// spaceamp: reads one line, echoes it, and prints it again with every space
// replaced by an ampersand.
#include <cerrno>

#include "input.hpp"
#include "line_storage.hpp"
#include "output.hpp"
#include "read_line.hpp"

int main()
{
    console::Output out("spaceamp");
    console::Input in(out); // shows what out holds before each wait for input
    console::Line line; // read once: both messages show the same bytes

    out.puts("enter the string");
    // Up to a zero byte; empty at the end of input.
    if (!console::read_line(in, line))
        out.fail("line too long: ", ENOMEM); // ends the program

    out.write("original string is ");
    out.write(line.text());
    out.write("\nnew string is ");
    line.replace(' ', '&'); // in place: the echo has been copied or written
    out.write(line.text());
    out.put('\n');

    in.release();
    return out.close(in.error());
}
