// The read window, the two ways of filling it, and the line steps over it.
//
// read_last gives the window a stream of S bytes would leave if it were read in one block of
// WINDOW_SIZE and then slid by WINDOW_STEP per further block: everything when S is below
// WINDOW_SIZE, else the last WINDOW_KEEP + S mod WINDOW_STEP bytes. That content depends only
// on the last bytes and on S mod WINDOW_STEP, so the stream is read through a ring without any
// slide, and a regular file is first positioned a multiple of WINDOW_STEP bytes before its end.
#include "engine/window.h"

#include <cstdint>
#include <cstring>

Window window{{}, std::nullopt};

namespace {

// Large enough to hold a whole window behind the read that ends the stream.
constexpr std::size_t END_RING_SIZE = 128 * 1024;
static_assert(END_RING_SIZE >= 2 * WINDOW_SIZE);

char end_ring[END_RING_SIZE];

// The backward step must pair terminator bytes as the forward step does, which only a scan
// from the start of a run of alternating CR and LF can tell. The last run found is kept, so
// that a backward walk over a long run of CR LF pairs stays linear. Window reads forget it.
struct TerminatorRun {
    std::size_t first = 0; // first byte of the run
    std::size_t last = 0;  // last byte of the run; the run is known only while first <= last
    bool known = false;
};

TerminatorRun last_run;

// Reads the rest of the stream into the ring and returns the number of bytes read.
std::uint64_t read_into_ring(PlatformStream& stream) {
    std::uint64_t total = 0;
    for (;;) {
        std::size_t at = static_cast<std::size_t>(total % END_RING_SIZE);
        std::size_t got = platform_read_some(stream, end_ring + at, END_RING_SIZE - at);
        if (got == 0) {
            return total;
        }
        total += got;
    }
}

// The number of bytes the sliding read keeps of a stream of total bytes.
std::size_t kept_length(std::uint64_t total) {
    if (total < WINDOW_SIZE) {
        return static_cast<std::size_t>(total);
    }
    return WINDOW_KEEP + static_cast<std::size_t>(total % WINDOW_STEP);
}

// Copies the last bytes of the ring, after total bytes were read into it, to the window.
void window_from_ring(std::uint64_t total) {
    std::size_t length = kept_length(total);
    std::size_t stop = static_cast<std::size_t>(total % END_RING_SIZE);
    if (total >= END_RING_SIZE && stop < length) {
        std::size_t wrapped = length - stop;
        std::memcpy(window.data, end_ring + END_RING_SIZE - wrapped, wrapped);
        std::memcpy(window.data + wrapped, end_ring, stop);
    } else {
        std::memcpy(window.data, end_ring + stop - length, length);
    }
    window.end = length;
    last_run.known = false;
}

// For a regular file far longer than the window: skip a multiple of WINDOW_STEP bytes so that
// between WINDOW_SIZE and WINDOW_SIZE + WINDOW_STEP bytes remain. Returns the bytes skipped.
std::int64_t skip_to_last_part(PlatformStream& stream, std::int64_t& start) {
    std::int64_t size = 0;
    if (!platform_position_and_size(stream, start, size)) {
        return 0;
    }
    std::int64_t remaining = size - start;
    constexpr auto step = static_cast<std::int64_t>(WINDOW_STEP);
    if (remaining < static_cast<std::int64_t>(WINDOW_SIZE) + step) {
        return 0;
    }
    std::int64_t skip = (remaining - static_cast<std::int64_t>(WINDOW_SIZE)) / step * step;
    if (platform_seek(stream, start + skip) != PLATFORM_OK) {
        return 0;
    }
    return skip;
}

int stream_code(const PlatformStream& stream) {
    return stream.failed ? stream.error_code : PLATFORM_OK;
}

// The first byte of the run of alternating CR and LF that holds the terminator byte at
// position: going back, a run stops at a byte that is no terminator or equals its follower.
std::size_t run_start(std::size_t position) {
    if (last_run.known && last_run.first <= position && position <= last_run.last) {
        return last_run.first;
    }
    std::size_t first = position;
    while (first > 0 && is_terminator(window.data[first - 1]) &&
           window.data[first - 1] != window.data[first]) {
        --first;
    }
    last_run = {first, position, true};
    return first;
}

} // namespace

int read_first(PlatformStream& stream) {
    window.end = platform_read_block(stream, window.data, WINDOW_SIZE);
    last_run.known = false;
    return stream_code(stream);
}

int read_last(PlatformStream& stream) {
    std::int64_t start = 0;
    std::int64_t skipped = skip_to_last_part(stream, start);
    std::uint64_t total = read_into_ring(stream);
    if (skipped > 0 && total < WINDOW_SIZE && !stream.failed) {
        // The file shrank after its size was taken: the skipped bytes may be all there is
        // now, so read it again from where it stood.
        if (platform_seek(stream, start) == PLATFORM_OK) {
            total = read_into_ring(stream);
        }
    }
    window_from_ring(total);
    return stream_code(stream);
}

Position next_line(std::size_t position, std::size_t limit) {
    const char* data = window.data;
    std::size_t t = position;
    while (t < limit && !is_terminator(data[t])) {
        ++t;
    }
    if (t - position > PIECE_MAX) {
        return position + PIECE_MAX;
    }
    if (t == limit) {
        return std::nullopt;
    }
    std::size_t u = t + 1;
    if (u != limit && is_partner(data[t], data[u])) {
        u = t + 2;
    }
    if (u == limit) {
        return std::nullopt;
    }
    return u;
}

Position previous_line(std::size_t position) {
    if (position == 0) {
        return std::nullopt;
    }
    const char* data = window.data;

    // The end of the content of the line before position: in front of the terminator that
    // ends just before position, or position itself inside a line. Within a run of
    // alternating CR and LF the forward step pairs bytes from the run's start, so the
    // terminator is a pair exactly when an even number of run bytes lie before position.
    std::size_t content_end = position;
    if (is_terminator(data[position - 1])) {
        std::size_t first = run_start(position - 1);
        content_end = (position - first) % 2 == 0 ? position - 2 : position - 1;
    }

    std::size_t line_start = content_end;
    while (line_start > 0 && !is_terminator(data[line_start - 1])) {
        --line_start;
    }

    // A long line is cut into pieces from its start; step to the start of its last piece.
    std::size_t length = content_end - line_start;
    if (length <= PIECE_MAX) {
        return line_start;
    }
    std::size_t rest = length % PIECE_MAX;
    return content_end - (rest == 0 ? PIECE_MAX : rest);
}

void print_line(std::size_t position, std::size_t limit) {
    const char* data = window.data;
    std::size_t stop = limit - position > PIECE_MAX ? position + PIECE_MAX : limit;
    std::size_t q = position;
    while (q < stop && !is_terminator(data[q])) {
        ++q;
    }
    platform_write(data + position, q - position);
    platform_write("\n", 1);
}

char open_terminator() {
    std::size_t end = window.end.value_or(0);
    if (end == 0 || !is_terminator(window.data[end - 1])) {
        return 0;
    }
    // Pairs are taken from the start of a run, so an odd run ends with a lone terminator.
    return (end - run_start(end - 1)) % 2 == 1 ? window.data[end - 1] : 0;
}
