// The diagnostic line of the file matching library, also used by the engine for read and
// write failures. The texts are fixed; codes 2 and 18 share one, and note the space before
// the line end in the text for 3.
#include "fmf/fmf.h"

#include <cstdio>
#include <cstring>

#include "platform/platform.h"

const char* program_name = nullptr;

namespace {

struct Message {
    std::int32_t rc;  // an operating-system return code
    const char* text; // its message, line end included
};

constexpr Message MESSAGES[] = {
    {2, "File not found\n"},
    {3, "Path not found \n"},
    {5, "Access denied\n"},
    {6, "Bad search handle\n"},
    {8, "Not enough memory for malloc\n"},
    {15, "Invalid drive specified\n"},
    {16, "Can't delete current directory\n"},
    {18, "File not found\n"},
    {26, "Invalid disk format\n"},
    {32, "Sharing violation\n"},
    {87, "Pgm error - parm\n"},
    {108, "Cannot access disk\n"},
    {111, "Pgm error - buffer size\n"},
    {113, "Out of search handles\n"},
    {206, "File name too big\n"},
};

const char* message_for(std::int32_t rc) {
    for (const Message& message : MESSAGES) {
        if (message.rc == rc) {
            return message.text;
        }
    }
    return "Unexpected error\n";
}

} // namespace

void report_error(std::int32_t rc, const char* operation, const char* what) {
    // The whole line is built first and written with one call, so that it cannot be
    // interleaved with another process's output on the same terminal.
    char line[512];
    int length;
    if (program_name != nullptr) {
        length = std::snprintf(line, sizeof line, "%s (%s) rc=%d (%s): %s", program_name, operation,
                               static_cast<int>(rc), what, message_for(rc));
    } else {
        length = std::snprintf(line, sizeof line, "(%s) rc=%d (%s): %s", operation,
                               static_cast<int>(rc), what, message_for(rc));
    }
    if (length < 0) {
        return;
    }
    std::size_t n = static_cast<std::size_t>(length) < sizeof line
                        ? static_cast<std::size_t>(length)
                        : sizeof line - 1;
    platform_write_error(line, n);
}
