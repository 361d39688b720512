// Cutting a stream into pieces: the expected output for each kind of line end and for long
// lines, and the same output however the stream is split into chunks.
#include "engine/pieces.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "tests/capture.h"
#include "tests/run_vorn.h"

namespace {

// Copies input in chunks of at most chunk_bytes, as the stream would deliver it, after
// skipping skip pieces, and ends the last piece as at the end of the input.
std::string copied(std::string_view input, std::size_t chunk_bytes, std::int64_t skip = 0) {
    return capture_output([&] {
        PieceState state;
        std::size_t at = 0;
        while (skip > 0 && at < input.size()) {
            std::size_t n = std::min(chunk_bytes, input.size() - at);
            std::size_t used = skip_pieces(state, input.substr(at, n), skip);
            at += used;
            if (skip > 0) {
                ASSERT_EQ(used, n);
            }
        }
        while (at < input.size()) {
            std::size_t n = std::min(chunk_bytes, input.size() - at);
            copy_pieces(state, input.substr(at, n));
            at += n;
        }
        close_piece(state);
    });
}

// A plain, byte-at-a-time statement of the rules, to check the fast paths against: a piece
// ends at CR, LF, CR LF or LF CR, or after 1023 content bytes when more content follows.
std::string reference_pieces(std::string_view input, std::int64_t skip) {
    std::string out;
    std::string piece;
    bool in_piece = false;
    auto finish = [&] {
        if (skip > 0) {
            --skip;
        } else {
            out += piece;
            out += '\n';
        }
        piece.clear();
        in_piece = false;
    };
    for (std::size_t i = 0; i < input.size(); ++i) {
        char c = input[i];
        if (c == '\r' || c == '\n') {
            finish();
            if (i + 1 < input.size() && input[i + 1] != c &&
                (input[i + 1] == '\r' || input[i + 1] == '\n')) {
                ++i;
            }
            continue;
        }
        if (piece.size() == 1023) {
            finish();
        }
        piece += c;
        in_piece = true;
    }
    if (in_piece) {
        finish();
    }
    return out;
}

struct PieceCase {
    const char* name;
    std::string input;
    std::int64_t skip;
    std::string expected;
};

const std::string X1023 = std::string(1023, 'x');
const std::string X3000 = std::string(3000, 'x');

const PieceCase PIECE_CASES[] = {
    {"lf lines pass unchanged", "l1\nl2\n", 0, "l1\nl2\n"},
    {"last line gets its newline", "a\nb", 0, "a\nb\n"},
    {"cr lf loses the cr", "a\r\nb\r\n", 0, "a\nb\n"},
    {"lone cr ends a line", "a\rb\rc", 0, "a\nb\nc\n"},
    {"lf cr is one line end", "a\n\rb\n\r", 0, "a\nb\n"},
    {"cr cr and lf lf end empty lines", "a\r\rb\n\nc", 0, "a\n\nb\n\nc\n"},
    {"cr lf cr is a line end and an empty line", "a\r\n\rb", 0, "a\n\nb\n"},
    {"nul is content", std::string("a\0b\n", 4), 0, std::string("a\0b\n", 4)},
    {"1023 bytes and lf are one piece", X1023 + "\n", 0, X1023 + "\n"},
    {"1024 bytes are two pieces", X1023 + "y\n", 0, X1023 + "\ny\n"},
    {"2046 bytes and cr lf are two pieces", X1023 + X1023 + "\r\n", 0, X1023 + "\n" + X1023 + "\n"},
    {"3000 bytes", X3000 + "\nyy\n", 0,
     X1023 + "\n" + X1023 + "\n" + std::string(954, 'x') + "\nyy\n"},
    {"skip two lines", "l1\nl2\nl3\nl4\n", 2, "l3\nl4\n"},
    {"skip counts pieces of long lines", X3000 + "\nyy\n", 1,
     X1023 + "\n" + std::string(954, 'x') + "\nyy\n"},
    {"skip ends on a cr: its lf goes with it", "a\r\nb\r\n", 1, "b\n"},
    {"skip beyond the end", "a\nb\n", 5, ""},
    {"skipped last line without line end", "a\nb", 2, ""},
    {"skipped long last line without line end", "\r" + X3000, 4, ""},
    {"empty input", "", 0, ""},
};

TEST(Pieces, CopyAndSkip) {
    for (const PieceCase& c : PIECE_CASES) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(visible(copied(c.input, 1 << 20, c.skip)), visible(c.expected));
    }
}

// Line ends and pairs split across chunks, at every chunk size up to a few bytes and at sizes
// around the piece limit, give what one whole chunk gives.
TEST(Pieces, ChunkBoundariesChangeNothing) {
    std::mt19937 random(99);
    const char alphabet[] = {'a', 'b', '\r', '\n', '\0'};
    for (int round = 0; round < 300; ++round) {
        std::string input;
        std::size_t length = random() % 3000;
        while (input.size() < length) {
            if (random() % 50 == 0) {
                input.append(1000 + random() % 1100, 'x');
            } else {
                input += alphabet[random() % std::size(alphabet)];
            }
        }
        std::int64_t skip = random() % 4;
        std::string whole = copied(input, input.size() + 1, skip);
        ASSERT_EQ(whole, reference_pieces(input, skip)) << visible(input);
        for (std::size_t chunk : {1u, 2u, 3u, 7u, 1022u, 1023u, 1024u}) {
            ASSERT_EQ(copied(input, chunk, skip), whole) << "chunk " << chunk << "\n"
                                                         << visible(input);
        }
    }
}

// Mostly plain text, where the fast scans do the work: lines just under, at and over the
// piece size, a rare CR, and LF CR pairs, in chunks of many sizes, against the plain rules.
TEST(Pieces, PlainTextAgreesWithTheRules) {
    std::mt19937 random(4242);
    const std::size_t lengths[] = {0,    1,    15,   16,   17,   63,   64,   65,  1006,
                                   1007, 1008, 1022, 1023, 1024, 1025, 2046, 2047};
    for (int round = 0; round < 300; ++round) {
        std::string input;
        while (input.size() < 6000) {
            input.append(lengths[random() % std::size(lengths)], 'p');
            switch (random() % 20) {
            case 0:
                input += "\r";
                break;
            case 1:
                input += "\n\r";
                break;
            default:
                input += "\n";
            }
        }
        std::int64_t skip = random() % 2 == 0 ? 0 : random() % 8;
        std::string expected = reference_pieces(input, skip);
        for (std::size_t chunk : {std::size_t{1} + random() % 15, std::size_t{16}, std::size_t{64},
                                  std::size_t{1000}, std::size_t{4096}, std::size_t{100000}}) {
            ASSERT_EQ(copied(input, chunk, skip), expected) << "chunk " << chunk;
        }
    }
}

TEST(Pieces, OpenPieceIsContinuedByTheNextChunk) {
    // What follow mode relies on: no newline until the line's end arrives.
    std::string out = capture_output([] {
        PieceState state;
        copy_pieces(state, std::string_view("abc"));
        EXPECT_TRUE(piece_open(state));
        copy_pieces(state, std::string_view("def\r"));
        EXPECT_FALSE(piece_open(state));
        copy_pieces(state, std::string_view("\nnext\n"));
    });
    EXPECT_EQ(visible(out), visible("abcdef\nnext\n"));
}

} // namespace
