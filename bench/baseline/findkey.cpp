// The straightforward findkey that the benchmark compares against.
#include <cstdio>

// Reads a count and that many integers, then scans them in order for the first 45.
static int values[4000000];

int main()
{
    int found = -1, count = 5, key = 45, i = 0;
    printf("enter the size ");
    scanf("%d", &count);
    for (i = 0; i < count && i < 4000000; i++) {
        puts("enter the element in array");
        scanf("%d", &values[i]);
    }
    for (i = 0; i < count && i < 4000000; i++) {
        if (values[i] == key) {
            found = 0;
            break;
        }
    }
    // The break leaves i on the match, so a hit at index 2 prints position 3.
    if (found == 0)
        printf("element %d found at %d position", key, i + 1);
    else
        printf("element not found");
}
