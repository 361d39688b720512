// The file matching library: expansion of one file argument into matching paths through the
// directory search, the wildcard comparison of two names, and the diagnostic line for a
// failure. All of its state is library-wide: there is one search at a time in the process.
// program_name is set once by the entry point and only read here.
#pragma once

#include <cstdint>

// The program's name, written at the head of every diagnostic line. Set by main before
// anything else; when null the prefix leaves the name out.
extern const char* program_name;

// Writes one diagnostic line to standard error: the program name, the failed operation, the
// return code in signed decimal, the failed call, and the table's text for the code. Write
// failures are ignored; nothing else changes.
void report_error(std::int32_t rc, const char* operation, const char* what);
