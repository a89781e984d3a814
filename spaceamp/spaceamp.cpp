// spaceamp: reads one line, echoes it, and prints it again with every space
// replaced by an ampersand.
#include <cerrno>
#include <optional>

#include "input.hpp"
#include "line.hpp"
#include "output.hpp"

int main()
{
    console::Output out("spaceamp");
    console::Input in(out); // shows what out holds before each wait for input
    console::Bytes storage; // holds the line when it cannot stay in its file

    out.puts("enter the string");
    // Up to a zero byte; empty at the end of input.
    const std::optional<console::Line> line = in.read_line(storage);
    if (!line)
        out.fail("line too long: ", ENOMEM); // ends the program

    out.write("original string is ");
    console::write(out, *line);
    out.write("\nnew string is ");
    console::write_replacing(out, *line, ' ', '&');
    out.put('\n');

    in.release();
    return out.close();
}
