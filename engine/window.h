// The read window: one process-wide buffer of WINDOW_SIZE bytes plus a spare byte, and the
// line steps over it. Owns the Window record, which lives for the whole run and is refilled
// for each stream that needs it. Only read_first and read_last change its end. Lines end at
// CR, LF, CR LF or LF CR; a line longer than PIECE_MAX bytes is handled as pieces.
#pragma once

#include <cstddef>
#include <optional>

#include "platform/platform.h"

inline constexpr std::size_t WINDOW_SIZE = 50000; // capacity; size of the first block read
inline constexpr std::size_t WINDOW_STEP = 10000; // bytes dropped at each slide of read_last
inline constexpr std::size_t WINDOW_KEEP = 40000; // bytes kept at each slide
inline constexpr std::size_t PIECE_MAX = 1024;    // longest piece in the window, in bytes
// Pieces taken from a stream (forward copy and follow mode) hold one byte less than window
// pieces, as a line read into a LINE_READ_SIZE buffer would leave room for its NUL.
inline constexpr std::size_t LINE_READ_SIZE = 1024;
inline constexpr std::size_t STREAM_PIECE_MAX = LINE_READ_SIZE - 1;

static_assert(WINDOW_KEEP == WINDOW_SIZE - WINDOW_STEP);
static_assert(WINDOW_SIZE % WINDOW_STEP == 0);

// A place in the window, told as an offset from its first byte; std::nullopt is "none".
using Position = std::optional<std::size_t>;

struct Window {
    char data[WINDOW_SIZE + 1]; // input bytes; the valid ones run from 0 up to end
    Position end;               // one past the last valid byte; none before the first read
};

extern Window window;

// Fills the window with the first bytes of the stream (at most WINDOW_SIZE) and sets end.
// Returns 0, or the stream's error code when a read failed (what was read is kept).
int read_first(PlatformStream& stream);

// Reads the stream to its end and leaves its last part in the window: all of a stream shorter
// than WINDOW_SIZE, otherwise its last WINDOW_KEEP + (length mod WINDOW_STEP) bytes. Leaves
// the stream at the end of its data. Returns 0, or the stream's error code when a read failed;
// the window then holds the last part of what was read.
int read_last(PlatformStream& stream);

// The start of the piece after the one at position (0 to limit), or none when that piece is
// the last one before limit.
Position next_line(std::size_t position, std::size_t limit);

// The start of the piece before position (0 to end), or of the piece that holds position when
// it lies inside one; none when position is 0. The exact inverse of next_line: walking back
// from end visits the forward walk's piece starts in reverse order.
Position previous_line(std::size_t position);

// Writes the piece at position (up to its terminator, limit, or PIECE_MAX bytes), then a
// newline, to standard output. Write failures are recorded by the output layer.
void print_line(std::size_t position, std::size_t limit);

// The last byte of the window when it is a terminator that no partner has completed yet (a
// CR or LF that a byte appended later could pair with), else 0.
char open_terminator();

// Whether a byte ends a line, and whether two terminator bytes in a row form one terminator.
constexpr bool is_terminator(char byte) {
    return byte == '\r' || byte == '\n';
}

constexpr bool is_partner(char first, char second) {
    return (first == '\r' && second == '\n') || (first == '\n' && second == '\r');
}
