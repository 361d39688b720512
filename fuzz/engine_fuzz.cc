// The whole engine over arbitrary bytes and settings (follow mode aside, which never ends),
// through a file-like stream (a memory file, which can be positioned) and a pipe-like one (a
// real pipe), each either read whole or in short reads. The output must be exactly what the
// reference model gives, must hold only input bytes and newlines, and for an input under
// WINDOW_SIZE bytes whose lines fit a stream piece, +0 must write what -N does for a large N.
//
// Input layout: byte 0 chooses mode (bits 0-1), unit (bits 2-3), stream (bits 4-5) and how
// the rest is stretched (bits 6-7); bytes 1 and 2 choose the count; byte 3 seeds the short
// reads; byte 4 the stretched length. The rest is the content.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

#include "engine/extract.h"
#include "fuzz/capture.h"
#include "fuzz/reference.h"

namespace {

constexpr std::size_t HEADER_BYTES = 5;
// A pipe is filled before the engine reads it, so the input must fit in one.
constexpr std::size_t PIPE_BYTES = 1 << 20;

// Counts around the window and piece limits, and the largest count; other values of the
// first count byte give a count of their own.
constexpr std::int32_t COUNTS[] = {
    0,     1,     2,     3,    5,     10,    1022,    1023,    1024,       1025,
    2047,  2048,  2049,  9999, 10000, 10001, 39999,   40000,   40001,      49999,
    50000, 50001, 99999, 4095, 4096,  4097,  2097152, 4194304, 2147483647,
};

enum class StreamKind { File, Pipe, FileShortReads, PipeShortReads };

PlatformStream stream;

void check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

std::int32_t choose_count(std::uint8_t selector, std::uint8_t low) {
    constexpr std::size_t listed = sizeof COUNTS / sizeof COUNTS[0];
    if (selector < listed) {
        return COUNTS[selector];
    }
    return (selector - static_cast<std::int32_t>(listed)) * 256 + low;
}

// Half of the inputs are left as they are, which runs fast. The rest is repeated up to a
// length that makes long lines, ends near the first block's edge, or needs slides and the
// positioning of a file.
std::string stretch(std::string content, unsigned how, std::uint8_t seed) {
    if (content.empty() || how < 2) {
        return content;
    }
    std::size_t length = how == 2          ? 1000 + seed * 16u
                         : (seed & 1) == 0 ? WINDOW_SIZE - 128 + seed
                                           : 2 * WINDOW_SIZE + seed * 397u;
    std::string stretched;
    while (stretched.size() < length) {
        stretched += content;
    }
    stretched.resize(length);
    return stretched;
}

int open_stream(const std::string& input, StreamKind kind) {
    if (kind == StreamKind::File || kind == StreamKind::FileShortReads) {
        int fd = memfd_create("input", 0);
        check(fd >= 0);
        check(write(fd, input.data(), input.size()) == static_cast<ssize_t>(input.size()));
        check(lseek(fd, 0, SEEK_SET) == 0);
        return fd;
    }
    int fds[2];
    check(pipe(fds) == 0);
    if (input.size() > 65536) {
        check(fcntl(fds[1], F_SETPIPE_SZ, PIPE_BYTES) >= static_cast<int>(input.size()));
    }
    check(write(fds[1], input.data(), input.size()) == static_cast<ssize_t>(input.size()));
    close(fds[1]);
    return fds[0];
}

std::string run_engine(const std::string& input, const Settings& settings, StreamKind kind,
                       std::uint8_t read_seed) {
    int fd = open_stream(input, kind);
    bool short_reads = kind == StreamKind::FileShortReads || kind == StreamKind::PipeShortReads;
    set_short_reads(short_reads ? read_seed | 0x100u : 0);
    reset_capture();
    platform_attach(stream, fd);
    check(extract_stream(stream, settings) == PLATFORM_OK);
    check(platform_flush() == PLATFORM_OK);
    set_short_reads(0);
    close(fd);
    check(captured_error().empty());
    return captured_output();
}

Settings make_settings(int mode, Unit unit, std::int32_t count) {
    Settings settings;
    settings.count = count;
    settings.unit = unit;
    settings.from_end = (mode & MODE_FROM_END_BIT) != 0 ? 1 : 0;
    settings.reverse = (mode & MODE_REVERSE_BIT) != 0 ? 1 : 0;
    settings.follow = 0;
    settings.mode = static_cast<Mode>(mode);
    return settings;
}

// Output bytes are input bytes or the newlines the rules add.
void check_drawn_from(const std::string& output, const std::string& input) {
    bool present[256] = {};
    for (unsigned char c : input) {
        present[c] = true;
    }
    present[static_cast<unsigned char>('\n')] = true;
    for (unsigned char c : output) {
        check(present[c]);
    }
}

bool lines_fit_a_stream_piece(const std::string& input) {
    std::size_t length = 0;
    for (char c : input) {
        length = c == '\r' || c == '\n' ? 0 : length + 1;
        if (length > STREAM_PIECE_MAX) {
            return false;
        }
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < HEADER_BYTES) {
        return 0;
    }
    const int mode = data[0] & 3;
    const auto unit = static_cast<Unit>(1 + (data[0] >> 2 & 3));
    const auto kind = static_cast<StreamKind>(data[0] >> 4 & 3);
    const std::int32_t count = choose_count(data[1], data[2]);
    std::string input = stretch(
        std::string(reinterpret_cast<const char*>(data) + HEADER_BYTES, size - HEADER_BYTES),
        data[0] >> 6, data[4]);
    if (input.size() > PIPE_BYTES) {
        return 0;
    }

    const Settings settings = make_settings(mode, unit, count);
    const std::string output = run_engine(input, settings, kind, data[3]);
    check(output == reference_output(input, settings));
    check_drawn_from(output, input);

    if (input.size() < WINDOW_SIZE && lines_fit_a_stream_piece(input)) {
        const std::string copy = run_engine(
            input, make_settings(MODE_FROM_START_FORWARD, Unit::Lines, 0), kind, data[3]);
        const std::string tail = run_engine(
            input, make_settings(MODE_FROM_END_FORWARD, Unit::Lines, 2147483647), kind, data[3]);
        check(copy == tail);
    }
    return 0;
}
