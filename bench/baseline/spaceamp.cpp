// The straightforward spaceamp that the benchmark compares against.
#include <cstdio>
#include <cstring>

// Echoes one input line, then prints it again with ampersands for spaces.
static char line[1 << 28];

int main()
{
    puts("enter the string");
    // Without a newline, strcspn returns the full length, so only the terminator is rewritten.
    if (fgets(line, sizeof line, stdin) != nullptr)
        line[strcspn(line, "\n")] = '\0';
    printf("original string is %s\n", line);
    for (int i = 0; line[i] != '\0'; i++)
        if (line[i] == ' ')
            line[i] = '&';
    printf("new string is %s\n", line);
}
