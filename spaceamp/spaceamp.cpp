// spaceamp: reads one line, echoes it, and prints it again with every space
// replaced by an ampersand.
#include "console.hpp"

int main()
{
    console::Output out("spaceamp");
    console::Input in(out);
    console::Bytes storage; // holds the line when it cannot stay in its file

    out.line("enter the string");
    const console::Line line = in.read_line(storage); // up to a zero byte; empty at the end of input

    out.print("original string is ");
    out.write(line);
    out.print("\nnew string is ");
    out.write_replacing(line, ' ', '&');
    out.put('\n');

    in.release();
    return out.close();
}
