// spaceamp: reads one line, echoes it, and prints it again with every space
// replaced by an ampersand.
#include <string_view>

#include "console.hpp"

int main()
{
    console::Output out("spaceamp");
    console::Input in(out);
    console::Bytes storage; // holds the line when it is read in pieces

    out.line("enter the string");
    const std::string_view line = in.read_line(storage); // empty at the end of input
    const std::string_view text = line.substr(0, line.find('\0')); // a zero byte ends the text

    out.print("original string is %s\n", text);
    out.print("new string is ");
    out.write_replacing(text, ' ', '&');
    out.put('\n');

    in.release();
    return out.close();
}
