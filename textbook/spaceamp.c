/* spaceamp: reads a line, prints it, then prints it again with each
   space in it replaced by '&'. */
#include <stdio.h>

int main(void)
{
    char s[189];
    int i;

    puts("enter the string");
    /* gets(s) would read the line too, but it cannot know how big s is:
       a longer line would be written past its end. fgets is told the
       size, and stops there. */
    if (fgets(s, sizeof s, stdin) == NULL)
        s[0] = '\0';
    i = 0;
    while (s[i] != '\0' && s[i] != '\n')
        i++;
    s[i] = '\0';
    printf("original string is %s\n", s);
    for (i = 0; s[i] != '\0'; i++) {
        if (s[i] == ' ')
            s[i] = '&';
    }
    printf("new string is %s\n", s);
    return 0;
}
