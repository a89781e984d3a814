// The straightforward charsum that the benchmark compares against.
#include <cstdio>

int main()
{
    char letter = 'a';
    int sum = letter + 2;
    printf(" sum= %d", sum);
    return 0;
}
