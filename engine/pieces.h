// Cutting a stream into line pieces as it is read, for the forward copy from a start point
// counted from the beginning and for follow mode. A piece ends at the window's terminators
// (CR, LF, CR LF, LF CR, also when a pair is split across two reads) or after
// STREAM_PIECE_MAX content bytes when more content follows. The PieceState carries what one
// chunk leaves to the next; it belongs to the one stream being copied.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

struct PieceState {
    std::size_t piece_length = 0; // content bytes of the current piece seen so far
    char pending = 0;             // a CR or LF that ended the last piece and may get a partner
    bool open = false;            // content of the current piece was written, its newline not
};

// Writes the pieces in bytes to standard output, each followed by a newline. Content runs
// that need no change are written straight from bytes. A piece still open at the end of bytes
// is written without its newline; the next chunk continues it.
void copy_pieces(PieceState& state, std::span<const char> bytes);

// Passes over up to count pieces in bytes, writing nothing. Returns the number of bytes used
// and lowers count by the number of pieces completed.
std::size_t skip_pieces(PieceState& state, std::span<const char> bytes, std::int64_t& count);

// Whether the current piece has content that was written without its newline yet. A piece
// that was passed over by skip_pieces is not open: nothing of it was written.
constexpr bool piece_open(const PieceState& state) {
    return state.open;
}

// Ends an open piece with its newline, as at the end of the input.
void close_piece(PieceState& state);
