// The straightforward evenloop that the benchmark compares against.
#include <cstdio>

int main()
{
    int i;
    for (i = 2; i <= 9; i++) {
        if (i % 2 == 1)
            continue;
        printf("\n%d", i);
    }
    putchar('\n');
    for (i = 2; i <= 9; i++) {
        if (i % 2 == 1)
            break;
        printf("\n%d", i);
    }
    putchar('\n');
    printf("get lost");
}
