// spaceamp: reads one line, echoes it, and prints it again with every space
// replaced by an ampersand.
#include <span>
#include <string_view>

#include "console.hpp"

int main()
{
    console::Output out("spaceamp");
    console::Input in(out);
    console::Bytes line; // grows to hold a line of any length

    out.line("enter the string");
    in.read_line(line); // at the end of input the line stays empty

    const std::string_view text = line.text(); // up to a zero byte, if any
    out.print("original string is %s\n", text);
    for (char& c : std::span(line.data(), text.size()))
        c = c == ' ' ? '&' : c;
    out.print("new string is %s\n", text);

    in.release();
    return out.close();
}
