/* The calls that the build puts into a textbook program (instrument.py
   writes them into a copy of it; the file shown is never touched), so
   that the page can follow the program as it runs: which line is about to
   run, where each variable lives, what each test gave, and whether an index stays inside its
   array. trace.c makes them, over the imports of the "textbook" module
   that the page gives the program (web/tracer.js).

   Relies on: nothing but the C library. */
#ifndef TEXTBOOK_TRACE_H
#define TEXTBOOK_TRACE_H

#include <stddef.h>

/* Before each statement: the line (1-based, in the file shown) that is
   about to run. The page may make the program wait here. */
void textbook_line(int line);

/* After each declaration: where the variable `name`, of the C type
   `type` ("int", "char[189]"), lives and how big it is; `initialized` is
   1 when the declaration gave it a value. Its address has been taken, so
   the compiler keeps its value in memory, up to date at every call. */
void textbook_variable(const char* name, const char* type, const void* address, size_t size, int initialized);

/* Around the test of each if, for and while on `line`: whether it held
   (`held`, 1 or 0, given back), and its `text` as the file shown has it. */
int textbook_test(int line, const char* text, int held);

/* Around each index into an array of `size` elements at `array`: the
   index itself, when the element is inside the array. Otherwise the page
   is told, and the program goes no further, so nothing is written past
   the array's end. */
long long textbook_index(long long index, long long size, const void* array);

/* Once, as main begins, for each index into an array that is a variable or
   a number: the statement on `line` reads the element of the array
   `array` that `index` (the variable's name, or the number) gives;
   `tested` is 1 where that is in the statement's test. */
void textbook_reads(int line, const char* array, const char* index, int tested);

#endif
