// The stream's line pieces. Most input passes unchanged: an LF-ended line that fits a piece is
// its own output. So runs of bytes are written straight from the chunk, and only a CR, a
// partner byte to drop, or a cut inside a long line breaks a run.
#include "engine/pieces.h"

#include <cstring>

#include "engine/scan.h"
#include "engine/window.h"
#include "platform/platform.h"

namespace {

// Finds terminators in one chunk. The next CR and the next LF are searched for separately
// and remembered, so each byte is looked at once per kind even when one kind is rare.
struct TerminatorFinder {
    const char* data;   // the chunk
    std::size_t length; // its size in bytes
    std::size_t next_cr = 0;
    std::size_t next_lf = 0;
    bool started = false;

    std::size_t search(std::size_t from, char byte) const {
        const void* found = std::memchr(data + from, byte, length - from);
        return found == nullptr ? length : static_cast<const char*>(found) - data;
    }

    // The first CR or LF at or after from, or length when there is none.
    std::size_t next(std::size_t from) {
        if (!started || next_cr < from) {
            next_cr = search(from, '\r');
        }
        if (!started || next_lf < from) {
            next_lf = search(from, '\n');
        }
        started = true;
        return next_cr < next_lf ? next_cr : next_lf;
    }
};

// Content bytes the current piece can still take.
std::size_t piece_room(const PieceState& state) {
    return state.piece_length >= STREAM_PIECE_MAX ? 0 : STREAM_PIECE_MAX - state.piece_length;
}

// A terminator left pending by the previous chunk swallows its partner at the start of this
// one. Returns the number of bytes swallowed.
std::size_t take_pending_partner(PieceState& state, std::span<const char> bytes) {
    if (state.pending == 0 || bytes.empty()) {
        return 0;
    }
    bool paired = is_partner(state.pending, bytes[0]);
    state.pending = 0;
    return paired ? 1 : 0;
}

} // namespace

void copy_pieces(PieceState& state, std::span<const char> bytes) {
    const char* data = bytes.data();
    const std::size_t n = bytes.size();
    std::size_t i = take_pending_partner(state, bytes);
    std::size_t run = i; // first byte not yet written; bytes from run to i pass unchanged
    // The plain lines at the head of the chunk are passed over at once, all but the LF that
    // ends the last of them: that one is left to the step below like any other line end, so
    // that its partner, in this chunk or the next, is looked for in one place only.
    std::size_t plain = plain_run(data + i, n - i, state.piece_length);
    if (plain > 0) {
        i += plain - 1;
    }
    TerminatorFinder finder{data, n};

    while (i < n) {
        std::size_t t = finder.next(i);

        // Content up to t, cut where the piece is full and more content follows.
        std::size_t room = piece_room(state);
        while (t - i > room) {
            i += room;
            platform_write(data + run, i - run);
            platform_write("\n", 1);
            run = i;
            state.piece_length = 0;
            room = STREAM_PIECE_MAX;
        }
        state.piece_length += t - i;
        i = t;
        if (t == n) {
            break;
        }

        // The terminator: an LF is its own newline; a CR is replaced by one.
        char terminator = data[t];
        state.piece_length = 0;
        i = t + 1;
        if (terminator == '\r' && i < n && data[i] == '\n') {
            // CR LF: only the CR is dropped; the LF passes as the newline, with the next run.
            platform_write(data + run, t - run);
            run = i;
            ++i;
            continue;
        }
        if (terminator != '\n') {
            platform_write(data + run, t - run);
            platform_write("\n", 1);
            run = i;
        }
        if (i == n) {
            state.pending = terminator;
        } else if (is_partner(terminator, data[i])) {
            platform_write(data + run, i - run);
            ++i;
            run = i;
        }
    }
    platform_write(data + run, n - run);
    if (n > 0) {
        // Content after the chunk's last line end was just written, without its newline.
        state.open = state.piece_length > 0;
    }
}

std::size_t skip_pieces(PieceState& state, std::span<const char> bytes, std::int64_t& count) {
    if (count <= 0) {
        return 0;
    }
    const char* data = bytes.data();
    const std::size_t n = bytes.size();
    std::size_t i = take_pending_partner(state, bytes);
    // As in copy_pieces, the LF that ends the last plain line is counted by the step below.
    PlainRun plain =
        plain_lines(data + i, n - i, state.piece_length, static_cast<std::uint64_t>(count));
    if (plain.length > 0) {
        count -= static_cast<std::int64_t>(plain.lf_count) - 1;
        i += plain.length - 1;
    }
    TerminatorFinder finder{data, n};

    while (i < n && count > 0) {
        std::size_t t = finder.next(i);

        std::size_t room = piece_room(state);
        while (t - i > room) {
            i += room;
            state.piece_length = 0;
            room = STREAM_PIECE_MAX;
            if (--count == 0) {
                return i;
            }
        }
        state.piece_length += t - i;
        i = t;
        if (t == n) {
            break;
        }

        char terminator = data[t];
        state.piece_length = 0;
        --count;
        i = t + 1;
        if (i == n) {
            state.pending = terminator;
        } else if (is_partner(terminator, data[i])) {
            ++i;
        }
    }
    return i;
}

void close_piece(PieceState& state) {
    if (piece_open(state)) {
        platform_write("\n", 1);
    }
    state.piece_length = 0;
    state.open = false;
}
