// Capturing writes and shortened reads for the fuzz targets.
#include "fuzz/capture.h"

#include <unistd.h>

#include "platform/syscalls.h"

namespace {

std::string output;
std::string error;
bool short_reads = false;     // whether reads are cut short
std::uint32_t read_state = 0; // the state of the sequence of read lengths

// The length of the next short read: mostly tiny, so that terminator pairs and pieces are
// split at every place, sometimes around a piece's length.
std::size_t next_read_length() {
    read_state = read_state * 1103515245u + 12345u;
    std::uint32_t r = read_state >> 8;
    switch (r % 4) {
    case 0:
        return 1 + r / 4 % 3;
    case 1:
        return 1 + r / 4 % 64;
    case 2:
        return 1020 + r / 4 % 8;
    default:
        return 1 + r / 4 % 4096;
    }
}

} // namespace

const std::string& captured_output() {
    return output;
}

const std::string& captured_error() {
    return error;
}

void reset_capture() {
    output.clear();
    error.clear();
}

void set_short_reads(std::uint32_t seed) {
    short_reads = seed != 0;
    read_state = seed;
}

ssize_t platform_sys_read(int fd, void* buffer, std::size_t n) {
    if (short_reads) {
        std::size_t length = next_read_length();
        n = length < n ? length : n;
    }
    return ::read(fd, buffer, n);
}

ssize_t platform_sys_write(int fd, const void* buffer, std::size_t n) {
    const char* bytes = static_cast<const char*>(buffer);
    if (fd == STDOUT_FILENO) {
        output.append(bytes, n);
        return static_cast<ssize_t>(n);
    }
    if (fd == STDERR_FILENO) {
        error.append(bytes, n);
        return static_cast<ssize_t>(n);
    }
    return ::write(fd, buffer, n);
}
