/* The calls of trace.h, over the page's imports; and the calls of the C
   library that a textbook program reads and prints with, made here, since
   this file is linked ahead of the C library and so takes their place:
   - scanf's "%d" keeps a number beyond the range of int at the nearest
     end of the range (2147483647 or -2147483648), as the console's
     findkey does; the C library's would keep only its low 32 bits, so
     that 4294967341 would be read as 45. (The C standard leaves the
     choice to the library.)
   - fgets, when the line goes on past the end of its buffer, tells the
     page, which shows that the line does not fit and stops the program,
     rather than show a line cut short.
   - printf writes the same bytes as the C library's, for the few formats
     that the programs use, without the library's whole printf (most of it
     the formatting of floating point), which would make the program the
     page downloads twice as big.

   Relies on: the "textbook" imports of web/tracer.js: line, variable,
   test, reads and beyond (the page may make the program wait in line and in
   beyond, so the build makes those two able to wait, with Asyncify). */
#include <limits.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "trace.h"

#define IMPORT(name) __attribute__((import_module("textbook"), import_name(name)))

IMPORT("line") void page_line(int line);
IMPORT("variable")
void page_variable(const char* name, const char* type, const void* address, size_t size, int initialized);
IMPORT("test") void page_test(int line, const char* text, int held);
IMPORT("beyond") void page_beyond(const void* array, long long index, int filled);
IMPORT("reads") void page_reads(int line, const char* array, const char* index, int tested);

void textbook_line(int line)
{
    /* What the program has printed is shown before it waits. */
    fflush(stdout);
    page_line(line);
}

void textbook_variable(const char* name, const char* type, const void* address, size_t size, int initialized)
{
    page_variable(name, type, address, size, initialized);
}

int textbook_test(int line, const char* text, int held)
{
    page_test(line, text, held);
    return held;
}

/* The element `index` of the array at `array` is past its end, or
   (`filled` 1) a read has stored `index` characters there, all that it
   has room for, and the line goes on: the page is told, and stops the
   program there. */
static void beyond(const void* array, long long index, int filled)
{
    fflush(stdout);
    page_beyond(array, index, filled);
    abort(); /* were it to go on, it would write past the array */
}

void textbook_reads(int line, const char* array, const char* index, int tested)
{
    page_reads(line, array, index, tested);
}

long long textbook_index(long long index, long long size, const void* array)
{
    if (index < 0 || index >= size)
        beyond(array, index, 0);
    return index;
}

static int is_space(int c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

/* Reads an int as "%d" does into *target: white space, an optional sign,
   then digits. On failure *target keeps its value; the character that
   stopped the read stays unread (a sign before it is used up). Gives 1
   when a number was read, 0 when none was, EOF when input ended first. */
static int read_int(int* target)
{
    int c = getc(stdin);
    while (is_space(c))
        c = getc(stdin);
    if (c == EOF)
        return EOF;
    int negative = c == '-';
    if (c == '-' || c == '+')
        c = getc(stdin);
    if (c < '0' || c > '9') {
        ungetc(c, stdin); /* nothing when input has ended */
        return 0;
    }
    long long limit = negative ? -(long long)INT_MIN : INT_MAX;
    long long magnitude = 0;
    for (; c >= '0' && c <= '9'; c = getc(stdin)) {
        magnitude = magnitude * 10 + (c - '0');
        if (magnitude > limit)
            magnitude = limit;
    }
    ungetc(c, stdin);
    *target = (int)(negative ? -magnitude : magnitude);
    return 1;
}

/* Stops the program at a format that the calls here do not handle, having
   written to standard error what `says` (which call, and what it does
   handle), then the rest of the format. */
_Noreturn static void unknown(const char* says, const char* format)
{
    fputs(says, stderr);
    fputs(format, stderr);
    fputc('\n', stderr);
    abort();
}

/* scanf for the formats that the textbook programs use: "%d", white
   space (which skips white space in the input) and characters that the
   input must match. */
int scanf(const char* restrict format, ...)
{
    va_list values;
    va_start(values, format);
    int done = 0;
    for (const char* f = format; *f != '\0'; f++) {
        if (is_space(*f)) {
            int c = getc(stdin);
            while (is_space(c))
                c = getc(stdin);
            ungetc(c, stdin);
        } else if (f[0] == '%' && f[1] == 'd') {
            f++;
            int read = read_int(va_arg(values, int*));
            if (read != 1) {
                va_end(values);
                return read == EOF && done == 0 ? EOF : done;
            }
            done++;
        } else if (f[0] == '%' && f[1] != '%') {
            unknown("scanf: the textbook programs' scanf reads %d only, not ", f);
        } else {
            if (f[0] == '%')
                f++; /* "%%" matches one % */
            int c = getc(stdin);
            if (c != (unsigned char)*f) {
                ungetc(c, stdin);
                va_end(values);
                return c == EOF && done == 0 ? EOF : done;
            }
        }
    }
    va_end(values);
    return done;
}

/* fgets as the C library has it: up to size - 1 characters of a line, its
   newline included, then a zero byte; NULL when input ends before any.
   When the buffer is full before the line's end, the page is told. */
char* fgets(char* restrict buffer, int size, FILE* restrict stream)
{
    if (size < 1)
        return NULL;
    int used = 0;
    int c = 0;
    while (used < size - 1 && (c = getc(stream)) != EOF) {
        buffer[used++] = (char)c;
        if (c == '\n')
            break;
    }
    if (used == 0 && c == EOF)
        return NULL;
    buffer[used] = '\0';
    if (used != 0 && used == size - 1 && buffer[used - 1] != '\n') {
        c = getc(stream);
        if (c != EOF && c != '\n')
            beyond(buffer, used, 1); /* the rest of the line would be left for the next read */
        ungetc(c, stream);
    }
    return buffer;
}

/* The decimal digits of `value`, with a '-' before them when it is below
   zero, written so as to end at `end`: where they begin. */
static char* decimal(int value, char* end)
{
    /* (Negated as unsigned, so that INT_MIN has its digits too.) */
    unsigned magnitude = value < 0 ? 0u - (unsigned)value : (unsigned)value;
    do {
        *--end = (char)('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (value < 0)
        *--end = '-';
    return end;
}

/* printf for the formats that the textbook programs use: "%d", "%s", "%c"
   and "%%", with no flags, width or precision. What it prints goes
   through stdout's buffer as the C library's printf does, and so is
   written at the same points: at a newline (standard output is a
   terminal, line buffered), at fflush, and as the program ends. Gives
   the number of bytes printed, or -1 when a write failed. */
int printf(const char* restrict format, ...)
{
    va_list values;
    va_start(values, format);
    int printed = 0;
    for (const char* f = format; *f != '\0'; f++) {
        char spelled[sizeof "-2147483648"]; /* a number's digits, or a character */
        const char* text = f;
        size_t length = 1;
        if (f[0] != '%') {
            length = strcspn(f, "%"); /* up to the next conversion */
            f += length - 1;
        } else if (f[1] == 'd') {
            text = decimal(va_arg(values, int), spelled + sizeof spelled);
            length = (size_t)(spelled + sizeof spelled - text);
            f++;
        } else if (f[1] == 's') {
            text = va_arg(values, const char*);
            length = strlen(text);
            f++;
        } else if (f[1] == 'c') {
            spelled[0] = (char)va_arg(values, int);
            text = spelled;
            f++;
        } else if (f[1] == '%') {
            f++; /* one % */
        } else {
            unknown("printf: the textbook programs' printf prints %d, %s, %c and %% only, not ", f);
        }
        if (fwrite(text, 1, length, stdout) != length) {
            va_end(values);
            return -1;
        }
        printed += (int)length;
    }
    va_end(values);
    return printed;
}
