/* findkey: reads how many numbers follow, then the numbers, and says
   where the first 45 among them is, counted from 1. */
#include <stdio.h>

int main(void)
{
    int a[50];
    int count = 5;
    int found = -1;
    int key;
    int i;

    printf("enter the size ");
    scanf("%d", &count);
    for (i = 0; i < count; i++) {
        puts("enter the element in array");
        scanf("%d", &a[i]);
    }
    key = 45;
    i = 0;
    while (i < count) {
        if (a[i] == key) {
            found = 0;
            break;
        } else {
            i++;
        }
    }
    if (found == 0)
        printf("element %d found at %d position", key, i + 1);
    else
        printf("element not found");
    return 0;
}
