// The window's line steps over arbitrary windows. The first three bytes of the input shape
// the window: with the low bit of the first set, the rest is repeated up to the length the
// next two choose (at most WINDOW_SIZE), so that full windows and long lines are cheap to reach.
// The window is filled by read_first from a memory file, as the engine fills it.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

#include "engine/window.h"
#include "fuzz/capture.h"
#include "fuzz/reference.h"

namespace {

// Positions tried beyond the piece starts, so that a large window stays quick.
constexpr std::size_t SAMPLED_POSITIONS = 32;

PlatformStream stream;

void check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

std::string shape_window(const std::uint8_t* data, std::size_t size) {
    if (size < 3) {
        return std::string(reinterpret_cast<const char*>(data), size);
    }
    std::string payload(reinterpret_cast<const char*>(data) + 3, size - 3);
    if ((data[0] & 1) == 0 || payload.empty()) {
        return payload.substr(0, WINDOW_SIZE);
    }
    // Mostly short windows, which run fast; full ones now and then.
    std::size_t length = std::min<std::size_t>((data[2] + 1u) << (data[1] % 9), WINDOW_SIZE);
    std::string window;
    while (window.size() < length) {
        window += payload;
    }
    window.resize(length);
    return window;
}

// Fills the window with bytes the way the engine does, through a read of a stream.
void fill_window(const std::string& bytes) {
    int fd = memfd_create("window", 0);
    check(fd >= 0);
    check(write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()));
    check(lseek(fd, 0, SEEK_SET) == 0);
    platform_attach(stream, fd);
    check(read_first(stream) == PLATFORM_OK);
    close(fd);
}

std::string printed(std::size_t position, std::size_t end) {
    reset_capture();
    print_line(position, end);
    check(platform_flush() == PLATFORM_OK);
    return captured_output();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes = shape_window(data, size);
    fill_window(bytes);
    check(window.end && *window.end == bytes.size());
    const std::size_t end = *window.end;
    const std::vector<std::size_t> expected = reference_starts(bytes);

    // The forward walk: every position in range and increasing, no piece over PIECE_MAX, and
    // exactly the documented piece starts.
    std::vector<std::size_t> forward;
    for (Position p = end > 0 ? Position(0) : std::nullopt; p; p = next_line(*p, end)) {
        check(*p < end && (forward.empty() || *p > forward.back()));
        forward.push_back(*p);
        std::string piece = printed(*p, end);
        check(piece.size() <= PIECE_MAX + 1 && piece.back() == '\n');
        check(piece == reference_print(bytes, *p));
    }
    check(forward == expected);

    // The backward walk from end visits the same starts in reverse.
    std::vector<std::size_t> backward;
    for (Position p = previous_line(end); p; p = previous_line(*p)) {
        check(*p < end);
        backward.push_back(*p);
        check(backward.size() <= forward.size());
    }
    std::reverse(backward.begin(), backward.end());
    check(backward == forward);

    // Steps from arbitrary positions, in an order the input decides, so that what the
    // backward step remembers between calls is tried out of order too.
    std::uint32_t random = 2166136261u;
    for (std::size_t i = 0; i < size; ++i) {
        random = (random ^ data[i]) * 16777619u;
    }
    for (std::size_t k = 0; k < SAMPLED_POSITIONS && end > 0; ++k) {
        random = random * 1103515245u + 12345u;
        std::size_t p = k < 8 ? end - std::min<std::size_t>(end, k) : (random >> 4) % (end + 1);
        Position previous = previous_line(p);
        check(previous == reference_previous(expected, p));
        check(!previous || *previous < p);
        if (p < end) {
            Position next = next_line(p, end);
            check(next == reference_next(bytes, p));
            check(!next || (*next > p && *next < end));
            check(printed(p, end) == reference_print(bytes, p));
        }
    }
    check(previous_line(0) == std::nullopt);
    check((open_terminator() != 0) == reference_open_terminator(bytes));
    check(captured_error().empty());
    return 0;
}
