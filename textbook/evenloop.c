/* evenloop: counts from 2 to 9 twice; the first time it skips the odd
   numbers, the second time it stops at the first of them. */
#include <stdio.h>

int main(void)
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
    return 0;
}
