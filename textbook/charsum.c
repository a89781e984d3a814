/* charsum: adds 2 to the code of the letter a, and prints the sum. */
#include <stdio.h>

int main(void)
{
    char c = 'a';
    int sum = c + 2;

    printf(" sum= %d", sum);
    return 0;
}
